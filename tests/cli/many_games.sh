#!/usr/bin/env bash
# 3, 5 and 8 autoplay copies at once on one data folder, each buying the cheapest skin it can afford
# before every run: the saved balance ends as the start plus everything the copies earned minus
# everything they spent, every skin bought (and the one owned before) is in the list exactly once, and
# each skin was paid for by one copy only.
set -uo pipefail
bin="$1"
runs="${2:-30}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $copies copies: $*"
    failures=$((failures + 1))
}
for copies in 3 5 8; do
    data="$work/data$copies"
    mkdir -p "$data"
    start=120
    # Skin 4 was bought before: a copy that loses it from the list would show it here.
    sqlite3 "$data/settings.db" "PRAGMA journal_mode=WAL;
        CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value);
        INSERT INTO prefs VALUES('diamond', $start), ('boughtSnakeIndex', 1), ('boughtSnake0', 4);" > /dev/null
    for game in $(seq 1 "$copies"); do
        "$bin" --headless --autoplay --buy-skins --runs "$runs" --seed $((copies * 1000 + game * 100)) \
            --summary --data-dir "$data" > "$work/out$game" 2> "$work/err$game" &
    done
    wait
    earned=0
    spent=0
    bought=()
    for game in $(seq 1 "$copies"); do
        lines=$(grep -c '"run":' "$work/out$game")
        [ "$lines" -eq "$runs" ] || fail "copy $game printed $lines runs"
        while read -r d; do earned=$((earned + d)); done < <(grep -o '"diamonds":[0-9]*' "$work/out$game" | cut -d: -f2)
        s=$(grep -o '"spent":[0-9]*' "$work/out$game" | cut -d: -f2)
        spent=$((spent + ${s:-0}))
        read -r -a skins <<< "$(grep -o '"bought":\[[0-9,]*\]' "$work/out$game" | tr -dc '0-9,' | tr ',' ' ')"
        bought+=("${skins[@]}")
        if [ -s "$work/err$game" ]; then
            fail "copy $game wrote to stderr:"
            head -5 "$work/err$game"
        fi
    done
    balance=$(sqlite3 "$data/settings.db" "SELECT value FROM prefs WHERE key = 'diamond'")
    [ "$balance" = $((start + earned - spent)) ] ||
        fail "balance $balance, expected $start + $earned earned - $spent spent = $((start + earned - spent))"
    listed=$(sqlite3 "$data/settings.db" "SELECT value FROM prefs WHERE key GLOB 'boughtSnake[0-9]*'" | sort -n)
    expected=$(printf '%s\n' 4 "${bought[@]}" | sort -n)
    [ "$listed" = "$expected" ] ||
        fail "skins listed: $(tr '\n' ' ' <<< "$listed"), bought before and by the copies: $(tr '\n' ' ' <<< "$expected")"
    index=$(sqlite3 "$data/settings.db" "SELECT value FROM prefs WHERE key = 'boughtSnakeIndex'")
    [ "$index" = "$(wc -l <<< "$listed")" ] || fail "boughtSnakeIndex $index for $(tr '\n' ' ' <<< "$listed")"
    [ "$spent" -gt 0 ] || fail "no copy bought anything: the test saw no purchase race"
done
[ "$failures" -eq 0 ] && echo "many games: 3, 5 and 8 copies ok"
exit "$failures"
