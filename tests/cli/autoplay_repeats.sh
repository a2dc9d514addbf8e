#!/usr/bin/env bash
# Two autoplay sessions with one seed print the same run lines (the resident-memory figure aside),
# and the summary has the fields the soak tools read.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in 1 2; do
    "$bin" --headless --autoplay --runs 4 --seed 77 --data-dir "$work/data$i" --summary > "$work/out$i"
done
strip() { grep '"score"' "$1" | sed 's/,"rss_mb":[0-9.]*//'; }
diff <(strip "$work/out1") <(strip "$work/out2")
[ "$(grep -c '"score"' "$work/out1")" -eq 4 ]
for key in run seed score best screens frames game_seconds max_length continues cause; do
    grep -q "\"$key\":" "$work/out1" || { echo "missing $key"; exit 1; }
done
tail -n 1 "$work/out1" | grep -q '"frames_per_second":'
tail -n 1 "$work/out1" | grep -q '"peak_rss_mb":'
echo "autoplay repeats: ok"
