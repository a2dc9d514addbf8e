#!/usr/bin/env bash
# The game killed (SIGKILL) at random moments of autoplay, again and again on one data folder: after
# every kill the store passes SQLite's integrity check, holds at least the best the session printed
# before it died (every run line is printed after its best was saved), and the best never went back.
set -uo pipefail
bin="$1"
kills="${2:-100}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
failures=0
previous=0
RANDOM=11
for i in $(seq 1 "$kills"); do
    "$bin" --headless --autoplay --runs 1000000 --seed $((i * 7919)) --summary --data-dir "$data" \
        > "$work/out" 2> "$work/err" &
    pid=$!
    sleep "0.$((RANDOM % 9))$((RANDOM % 10))"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    printed=$(grep -o '"best":[0-9]*' "$work/out" | cut -d: -f2 | tail -1)
    printed=${printed:-0}
    [ -f "$data/settings.db" ] || continue # killed before the store was made
    integrity=$(sqlite3 "$data/settings.db" 'PRAGMA integrity_check')
    stored=$(sqlite3 "$data/settings.db" "SELECT value FROM prefs WHERE key = 'highestScore'")
    stored=${stored:-0}
    if [ "$integrity" != ok ] || [ "$stored" -lt "$printed" ] || [ "$stored" -lt "$previous" ]; then
        echo "FAIL kill $i: integrity '$integrity', saved best $stored, printed $printed, before $previous"
        failures=$((failures + 1))
    fi
    if ls "$data" | grep -q damaged; then
        echo "FAIL kill $i: the store was set aside as damaged"
        failures=$((failures + 1))
    fi
    previous=$stored
done
[ "$failures" -eq 0 ] && echo "kill: $kills kills ok, best $previous"
exit "$failures"
