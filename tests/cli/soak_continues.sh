#!/usr/bin/env bash
# An autoplay soak of N runs (default 200; a multiple of 4): every run ends, half of them after a
# continue (the default cadence makes the offer on two losses in four, and the autopilot watches every
# video), and declining the offers continues none.
set -euo pipefail
bin="$1"
runs="${2:-200}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --headless --autoplay --runs "$runs" --seed 9 --data-dir "$work/watch" --summary > "$work/watch.txt"
"$bin" --headless --autoplay --runs 40 --seed 9 --decline-continue --data-dir "$work/decline" --summary > "$work/decline.txt"
continues() { grep -o '"continues":[0-9]*' "$1" | awk -F: '{ s += $2 } END { print s + 0 }'; }
[ "$(grep -c '"score"' "$work/watch.txt")" -eq "$runs" ]
[ "$(continues "$work/watch.txt")" -eq $((runs / 2)) ] || { echo "continues: $(continues "$work/watch.txt")"; exit 1; }
[ "$(continues "$work/decline.txt")" -eq 0 ]
echo "soak with continues: ok"
