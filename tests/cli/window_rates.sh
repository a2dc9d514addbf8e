#!/usr/bin/env bash
# A window steps the game by its fixed step at any display rate: autopilot runs drawn at 60, 90, 120
# and 144 frames a second end exactly as the same run played headless, and a window's recording
# replays to the same run. Runs in a window of SDL's dummy video driver (no display needed), in
# real time: the seed's first run is about ten seconds long.
set -uo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
run() { grep '"run"' "$1" | sed 's/,"rss_mb":[0-9.]*//'; }
args=(--autoplay --runs 1 --seed 9 --decline-continue --instant-ads --summary)

"$bin" --headless "${args[@]}" --data-dir "$work/headless" > "$work/headless.out" 2> /dev/null ||
    fail "headless run"
for hz in 60 90 120 144; do
    extra=()
    [ "$hz" -eq 144 ] && extra=(--record "$work/window.rec")
    "$bin" "${args[@]}" --fps "$hz" --data-dir "$work/w$hz" "${extra[@]}" > "$work/w$hz.out" 2> "$work/w$hz.err" &
done
wait
[ -n "$(run "$work/headless.out")" ] || fail "the headless run did not end"
for hz in 60 90 120 144; do
    grep -q "\"display_hz\":$hz" "$work/w$hz.out" || fail "$hz Hz: the summary does not report the rate"
    diff <(run "$work/headless.out") <(run "$work/w$hz.out") > /dev/null ||
        fail "$hz Hz: $(run "$work/w$hz.out") differs from headless $(run "$work/headless.out")"
done
"$bin" --replay "$work/window.rec" --summary > "$work/replayed.out" 2> "$work/err" ||
    fail "window replay: $(grep -v '^\[' "$work/err")"
diff <(run "$work/w144.out") <(run "$work/replayed.out") > /dev/null || fail "window replay differs"
"$bin" --fps 7 --headless --frames 1 > /dev/null 2> "$work/err"
code=$?
[ "$code" -eq 2 ] && grep -q -- "--fps" "$work/err" || fail "--fps 7: exit $code, $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "window rates: ok"
exit "$failures"
