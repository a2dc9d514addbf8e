#!/usr/bin/env bash
# The window's renderer under Xvfb, whose OpenGL can only be drawn by the CPU: without
# SDL_RENDER_DRIVER the game must take SDL's software renderer and say why; with it set, the
# variable wins.
#   renderer_choice.sh BIN
set -uo pipefail
bin="$(realpath "$1")"
command -v xvfb-run > /dev/null || { echo "renderer choice: xvfb-run missing, skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER
export SDL_AUDIODRIVER=dummy
run() { # name, then env assignments
    local name="$1"; shift
    xvfb-run -a -s "-screen 0 600x1000x24" env "$@" "$bin" --frames 20 --data-dir "$work/data" \
        > /dev/null 2> "$work/$name.err"
}
fail=0
run auto
if ! grep -q 'Renderer: using software' "$work/auto.err" ||
    ! grep -qE 'Renderer: (no GPU device|OpenGL is drawn by the CPU)' "$work/auto.err"; then
    echo "renderer choice: without SDL_RENDER_DRIVER the software renderer is not chosen with a reason:"
    grep Renderer "$work/auto.err"
    fail=1
fi
run forced SDL_RENDER_DRIVER=opengl
if ! grep -q 'Renderer: SDL_RENDER_DRIVER=opengl chooses the renderer' "$work/forced.err" ||
    ! grep -q 'Renderer: using opengl' "$work/forced.err"; then
    echo "renderer choice: SDL_RENDER_DRIVER=opengl does not win:"
    grep Renderer "$work/forced.err"
    fail=1
fi
# A measured window session's summary owns stdout; its stderr is left for what a person must act on.
# (A sanitized build's leak report of the system's graphics libraries is the window smoke test's
# business, with its suppressions, not this one's.)
xvfb-run -a -s "-screen 0 600x1000x24" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$bin" --autoplay --frames 20 --summary --data-dir "$work/quiet" \
    > /dev/null 2> "$work/summary.err"
if [ -s "$work/summary.err" ]; then
    echo "renderer choice: a clean window session under --summary wrote to stderr:"
    head -5 "$work/summary.err"
    fail=1
fi
[ "$fail" = 0 ] && echo "renderer choice: software by itself under Xvfb, SDL_RENDER_DRIVER wins"
exit "$fail"
