#!/usr/bin/env bash
# A sanitized build in a real window under Xvfb: the autopilot plays for SECONDS while random mouse
# drags, clicks and keys hit the window. It must end with exit 0: no sanitizer report, no leak but
# the system libraries' own (tests/lsan.supp).
#   window_smoke.sh BIN [SECONDS]
set -uo pipefail
bin="$(realpath "$1")"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
# SDL loads D-Bus and the GL driver itself and unloads them at exit, before the leak report: their
# frames would then have no module left to be named by. Loaded from the start they stay, and the
# suppressions can name them.
preload=""
for lib in libdbus-1.so.3 libGLX_mesa.so.0 dri/swrast_dri.so; do
    for dir in /usr/lib/x86_64-linux-gnu /usr/lib64 /usr/lib; do
        if [ -e "$dir/$lib" ]; then preload="$preload${preload:+:}$dir/$lib"; break; fi
    done
done
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
# On a report, the module map shows where an unnamed frame lay.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}print_module_map=1"
# A real X11 window: CI exports the dummy video driver for everything else.
unset SDL_VIDEODRIVER
# The software renderer presenting without a hidden GL texture: no GL driver is loaded (and unloaded).
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 800x1000x24" bash -c '
    bin="$1"; seconds="$2"; work="$3"; preload="$4"
    LD_PRELOAD="$preload" "$bin" --autoplay --seconds "$seconds" --summary --data-dir "$work/data" \
        > "$work/out" 2> "$work/err" &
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
    grep -m 30 'ERROR\|runtime error\|SUMMARY\|Direct leak\|Indirect leak\|#[0-9]' "$work/err" ||
        tail -n 5 "$work/err"
    exit 1
fi
echo "window smoke: $seconds s of autoplay with random input, exit 0; $(tail -n 1 "$work/out")"
