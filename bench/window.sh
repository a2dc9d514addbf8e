#!/usr/bin/env bash
# Frame times of the game in a window, as a player's machine would draw it: the autopilot plays for
# SECONDS (default 180) at each rate in RATES (default "60 120"), 1080x1920, on SDL's software
# renderer, under Xvfb (which has no refresh rate of its own: --fps gives each rate). One closing
# summary line per run, with the rate it drew at (display_hz), the median and 99th-percentile
# frame interval and work, the frames that missed their slot and the frames whose work was over
# the period, and the machine's load average when the run started. The seed is fixed (SEED,
# default 11), so one measurement compares with the next.
#
# RUNS (default 1) runs each rate that many times and ends with the medians of the runs. On a
# shared machine pin the game and the X server to cores of their own (GAME_CPU, XVFB_CPU): the
# frame's work is mostly memory traffic, and a neighbour on the same core doubles the tail. With
# SLOW_FRAMES set, the breakdown of each run's slowest frames (from the game's log) follows its line.
#
#   bench/window.sh build/quillaby
#   SECONDS_EACH=60 RATES="60 90 120 144" bench/window.sh build/quillaby
#   RUNS=3 GAME_CPU=9 XVFB_CPU=10 bench/window.sh build/quillaby
set -euo pipefail
bin="${1:-build/quillaby}"
seconds="${SECONDS_EACH:-180}"
rates="${RATES:-60 120}"
seed="${SEED:-11}"
runs="${RUNS:-1}"
pin_game=() pin_xvfb=()
[[ -n "${GAME_CPU:-}" ]] && pin_game=(taskset -c "$GAME_CPU")
[[ -n "${XVFB_CPU:-}" ]] && pin_xvfb=(taskset -c "$XVFB_CPU")

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
field() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p"; }

for hz in $rates; do
    lines=""
    for ((run = 1; run <= runs; ++run)); do
        data=$(mktemp -d)
        load=$(cut -d' ' -f1 /proc/loadavg)
        line=$(SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software "${pin_xvfb[@]}" xvfb-run -a \
            -s "-screen 0 1080x1920x24" "${pin_game[@]}" "$bin" --autoplay --seed "$seed" \
            --seconds "$seconds" --summary --fps "$hz" --width 1080 --height 1920 --data-dir "$data" \
            --log-file "$data/log" 2> /dev/null | tail -1)
        printf '%s Hz (load %s): %s\n' "$hz" "$load" "$line"
        [[ -n "${SLOW_FRAMES:-}" ]] && grep 'slow frame' "$data/log" | head -"${SLOW_FRAMES}"
        lines+="$line"$'\n'
        rm -rf "$data"
    done
    if ((runs > 1)); then
        printf '%s Hz, median of %d runs:' "$hz" "$runs"
        for f in frames_per_second median_work_ms p99_work_ms work_over_period missed_frames; do
            printf ' %s %s' "$f" "$(printf '%s' "$lines" | field "$f" | median)"
        done
        printf '\n'
    fi
done
