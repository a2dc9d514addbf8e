#!/usr/bin/env bash
# How a new player's first minute goes, for one or more config folders side by side: three
# autopilots on fresh saves, one session per seed, medians over the seeds.
#
#   idle    never steers; its first run, until the loss (continues declined)
#   novice  reacts 0.4 s late and aims roughly; the median of its first 5 runs (continues declined)
#   expert  the plain autopilot, watching every offered video; the median of its runs 2 to 10
#
# Usage: bench/first_minute.sh [--seeds N] [--jobs J] QUILLABY CONFIG_DIR...
# To compare with an earlier scene.toml, make a folder for it first:
#   mkdir -p /tmp/before && git show HEAD~5:config/scene.toml > /tmp/before/scene.toml &&
#   cp config/services.toml /tmp/before/ && bench/first_minute.sh build/quillaby /tmp/before config
set -euo pipefail

seeds=20
jobs=3
while [ $# -gt 0 ]; do
    case "$1" in
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [--seeds N] [--jobs J] QUILLABY CONFIG_DIR..." >&2
    exit 2
fi
game=$1
shift
for dir in "$@"; do
    [ -f "$dir/scene.toml" ] || { echo "$0: $dir/scene.toml: no such file" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# One session: config index, mode, seed. Writes the summary's run lines to a file of its own.
session() {
    local c=$1 mode=$2 seed=$3 dir=$4 data
    data=$(mktemp -d "$work/data.XXXXXX")
    case $mode in
    idle) args=(--autoplay=idle --runs 1 --decline-continue) ;;
    novice) args=(--autoplay=novice --runs 5 --decline-continue) ;;
    expert) args=(--autoplay --runs 10) ;;
    esac
    "$game" --headless "${args[@]}" --seed "$seed" --config "$dir" --data-dir "$data" --summary \
        2>/dev/null | grep '"run":' >"$work/$c.$mode.$seed" || true
    rm -rf "$data"
}
export -f session
export game work

i=0
for dir in "$@"; do
    for s in $(seq 1 "$seeds"); do
        for mode in idle novice expert; do
            # Seeds far apart: each run of a session takes the next one.
            echo "$i $mode $((s * 1000)) $dir"
        done
    done
    i=$((i + 1))
done | xargs -P "$jobs" -L 1 bash -c 'session "$@"' _

field() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p"; }
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) printf "%.1f\n", v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Per seed, then the median over seeds.
idle_first() { for f in "$work/$1".idle.*; do field alive_seconds <"$f" | head -n 1; done | median; }
novice_runs() { for f in "$work/$1".novice.*; do field alive_seconds <"$f" | head -n 5 | median; done | median; }
novice_first() { for f in "$work/$1".novice.*; do field alive_seconds <"$f" | head -n 1; done | median; }
expert_later() { for f in "$work/$1".expert.*; do field game_seconds <"$f" | sed -n '2,10p' | median; done | median; }
expert_score() { for f in "$work/$1".expert.*; do field score <"$f" | sed -n '2,10p' | median; done | median; }
stuck() { cat "$work/$1".*.* | grep -c '"cause":"stuck"' || true; }

row() {
    local label=$1 target=$2 fn=$3
    printf '%-44s %-8s' "$label" "$target"
    local c=0
    for _ in "${dirs[@]}"; do
        printf ' %12s' "$($fn $c)"
        c=$((c + 1))
    done
    printf '\n'
}
dirs=("$@")
printf '%-44s %-8s' "median over $seeds seeds of fresh saves" "target"
for dir in "${dirs[@]}"; do printf ' %12s' "$(basename "$dir")"; done
printf '\n'
row "idle: first run, seconds alive" ">= 10" idle_first
row "novice: first run, seconds alive" "" novice_first
row "novice: median of runs 1-5, seconds alive" ">= 30" novice_runs
row "expert: median of runs 2-10, seconds" "<= 120" expert_later
row "expert: median of runs 2-10, score" "" expert_score
row "runs given up as stuck (all sessions)" "0" stuck
