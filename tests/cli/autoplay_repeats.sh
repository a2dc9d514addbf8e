#!/usr/bin/env bash
# Two autoplay sessions with one seed print the same run lines (the resident-memory figure aside),
# for each of the autopilot's players, the players play differently, and the summary has the fields
# the soak tools read.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for player in expert novice idle; do
    for i in 1 2; do
        "$bin" --headless --autoplay="$player" --runs 4 --seed 77 --data-dir "$work/data-$player$i" --summary \
            > "$work/$player$i"
    done
done
strip() { grep '"score"' "$1" | sed 's/,"rss_mb":[0-9.]*//'; }
for player in expert novice idle; do
    diff <(strip "$work/${player}1") <(strip "$work/${player}2")
    [ "$(grep -c '"score"' "$work/${player}1")" -eq 4 ]
done
! diff -q <(strip "$work/expert1") <(strip "$work/novice1") > /dev/null || { echo "novice plays as the expert"; exit 1; }
! diff -q <(strip "$work/novice1") <(strip "$work/idle1") > /dev/null || { echo "idle plays as the novice"; exit 1; }
for key in run seed score best screens frames game_seconds max_length continues cause alive_seconds; do
    grep -q "\"$key\":" "$work/expert1" || { echo "missing $key"; exit 1; }
done
tail -n 1 "$work/expert1" | grep -q '"frames_per_second":'
tail -n 1 "$work/expert1" | grep -q '"peak_rss_mb":'
echo "autoplay repeats: ok"
