#!/usr/bin/env bash
# Frame times of the game in a window, as a player's machine would draw it: the autopilot plays for
# SECONDS (default 180) at each rate in RATES (default "60 120"), 1080x1920, on SDL's software
# renderer, under Xvfb (which has no refresh rate of its own: --fps gives each rate). One closing
# summary line per rate, with the rate it drew at (display_hz), the median and 99th-percentile
# frame interval and work, the frames that missed their slot and the frames whose work was over
# the period. The seed is fixed (SEED, default 11), so one measurement compares with the next.
#
#   bench/window.sh build/quillaby
#   SECONDS_EACH=60 RATES="60 90 120 144" bench/window.sh build/quillaby
set -euo pipefail
bin="${1:-build/quillaby}"
seconds="${SECONDS_EACH:-180}"
rates="${RATES:-60 120}"
seed="${SEED:-11}"
for hz in $rates; do
    data=$(mktemp -d)
    printf '%s Hz: ' "$hz"
    SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software xvfb-run -a -s "-screen 0 1080x1920x24" \
        "$bin" --autoplay --seed "$seed" --seconds "$seconds" --summary --fps "$hz" --width 1080 --height 1920 \
        --data-dir "$data" 2> /dev/null | tail -1
    rm -rf "$data"
done
