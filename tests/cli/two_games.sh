#!/usr/bin/env bash
# Two autoplay sessions at once on one fresh data folder: both get the store (none runs memory-only) and
# the best saved at the end equals the highest best either of them printed.
set -uo pipefail
bin="$1"
trials="${2:-5}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for trial in $(seq 1 "$trials"); do
    data="$work/data$trial"
    for game in 1 2; do
        "$bin" --headless --autoplay --runs 40 --seed $((trial * 1000 + game * 100)) --summary \
            --data-dir "$data" > "$work/out$game" 2> "$work/err$game" &
    done
    wait
    printed=$(cat "$work/out1" "$work/out2" | grep -o '"best":[0-9]*' | cut -d: -f2 | sort -n | tail -1)
    stored=$(sqlite3 "$data/settings.db" "SELECT value FROM prefs WHERE key = 'highestScore'")
    if [ "${printed:-x}" != "${stored:-y}" ]; then
        echo "FAIL trial $trial: highest printed best ${printed:-none}, saved ${stored:-none}"
        failures=$((failures + 1))
    fi
    if grep -h 'memory' "$work/err1" "$work/err2"; then
        echo "FAIL trial $trial: a game ran without the store"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "two games: $trials trials ok"
exit "$failures"
