#!/usr/bin/env bash
# F11 on a bare X server (Xvfb, no window manager): the window must really take the display's size,
# with the game drawn over all of it, and F11 again must give back the window as it was.
#   fullscreen_no_wm.sh BIN
set -uo pipefail
bin="$(realpath "$1")"
for tool in xvfb-run xdotool convert import; do
    command -v "$tool" > /dev/null || { echo "full screen: $tool missing, skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
xvfb-run -a -s "-screen 0 720x1280x24" bash -c '
    bin="$1"; work="$2"
    "$bin" --autoplay --seconds 20 --width 360 --height 640 --data-dir "$work/data" 2> "$work/err" &
    pid=$!
    size() { xdotool getwindowgeometry "$wid" | sed -n "s/.*Geometry: //p"; }
    # Brightness (0..255) of the screen at x y: the field is lit, the empty screen black.
    lit() { import -window root "$work/shot.png"; convert "$work/shot.png" -format "%[fx:int(255*intensity)]" \
        -crop "1x1+$1+$2" info:; }
    for i in $(seq 50); do wid=$(xdotool search --pid "$pid" 2> /dev/null | head -1); [ -n "$wid" ] && break; sleep 0.1; done
    [ -n "$wid" ] || { echo "no window"; kill $pid; exit 1; }
    sleep 1.5
    before=$(size)
    xdotool key --window "$wid" F11; sleep 1.5
    full=$(size); corner=$(lit 700 1260)
    xdotool key --window "$wid" F11; sleep 1.5
    after=$(size)
    kill $pid; wait $pid 2> /dev/null
    echo "windowed $before, full screen $full (corner lit $corner), windowed again $after"
    [ "$before" = "360x640" ] && [ "$full" = "720x1280" ] && [ "$corner" -gt 15 ] && [ "$after" = "360x640" ]
' fullscreen "$bin" "$work"
code=$?
[ "$code" = 0 ] && echo "full screen: F11 without a window manager sizes the window to the display and back" ||
    { echo "full screen: FAILED"; grep -i window "$work/err"; }
exit "$code"
