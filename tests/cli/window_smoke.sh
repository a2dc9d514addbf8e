#!/usr/bin/env bash
# A sanitized build in a real window under Xvfb: the autopilot plays for SECONDS while random mouse
# drags, clicks and keys hit the window. It must end with exit 0: no sanitizer report, no leak but
# the system libraries' own (tests/lsan.supp).
#   window_smoke.sh BIN [SECONDS]
set -uo pipefail
bin="$(realpath "$1")"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
# A real X11 window: CI exports the dummy video driver for everything else.
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 800x1000x24" bash -c '
    bin="$1"; seconds="$2"; work="$3"
    "$bin" --autoplay --seconds "$seconds" --summary --data-dir "$work/data" > "$work/out" 2> "$work/err" &
    pid=$!
    RANDOM=7
    keys=(Escape p Left Right space Return grave F11)
    sleep 2
    while kill -0 "$pid" 2> /dev/null; do
        case $((RANDOM % 4)) in
        0) xdotool mousemove $((RANDOM % 540)) $((RANDOM % 960)) ;;
        1) xdotool mousemove $((RANDOM % 540)) $((RANDOM % 960)) mousedown 1 \
               mousemove_relative -- $((RANDOM % 200 - 100)) 0 mouseup 1 ;;
        2) xdotool mousemove $((RANDOM % 540)) $((RANDOM % 960)) click 1 ;;
        3) xdotool key "${keys[RANDOM % ${#keys[@]}]}" ;;
        esac 2> /dev/null
        sleep 0.0$((RANDOM % 9 + 1))
    done
    wait "$pid"
' smoke "$bin" "$seconds" "$work"
code=$?
if [ "$code" -ne 0 ]; then
    echo "window smoke: FAILED (exit $code)"
    grep -m 30 'ERROR\|runtime error\|SUMMARY\|Direct leak\|Indirect leak\|#[0-9]' "$work/err"
    exit 1
fi
echo "window smoke: $seconds s of autoplay with random input, exit 0; $(tail -n 1 "$work/out")"
