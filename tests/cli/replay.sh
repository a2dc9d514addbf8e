#!/usr/bin/env bash
# Replays: the committed recording of eight autopilot runs (over four minutes of play) ends every run
# with its recorded score, frames and cause; cut into its runs' own recordings, each of those replays
# alone to the same run; a fresh recording replays to the same summary lines, starting from the saved
# values it was made with; a recording is refused over another config or when damaged.
set -uo pipefail
bin="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
runs() { grep '"run"' "$1" | sed 's/,"rss_mb":[0-9.]*//'; }

if ! "$bin" --replay "$here/tests/replay/autoplay-8-runs.rec" --summary > "$work/committed" 2> "$work/err"; then
    fail "committed replay: $(cat "$work/err")"
    echo "  (a deliberate change of play re-records it: make replay-record)"
fi
[ "$(grep -c '"run"' "$work/committed")" -eq 8 ] || fail "committed replay: expected 8 run lines"

# Each run after the first (which starts before the ads are ready) gets a recording of its own.
mkdir "$work/runs"
"$bin" --replay "$here/tests/replay/autoplay-8-runs.rec" --record-runs "$work/runs" > /dev/null 2>&1 ||
    fail "cutting the committed session into runs"
same() { grep '"run"' "$1" | sed 's/^{"run":[0-9]*,//; s/,"rss_mb":[0-9.]*//'; }
for n in 2 3 4 5 6 7 8; do
    if ! "$bin" --replay "$work/runs/run-$n.rec" --summary > "$work/run-$n" 2> "$work/err"; then
        fail "run $n alone: $(cat "$work/err")"
        continue
    fi
    diff <(same "$work/run-$n") <(same "$work/committed" | sed -n "${n}p") > /dev/null ||
        fail "run $n alone replayed otherwise: $(same "$work/run-$n")"
done

# A player's folder with a best already saved: the replay starts from it and leaves no folder behind.
"$bin" --headless --autoplay --runs 2 --seed 5 --data-dir "$work/data" > /dev/null 2>&1
"$bin" --headless --autoplay --runs 3 --seed 31 --summary --data-dir "$work/data" --record "$work/r.rec" \
    > "$work/recorded" 2> /dev/null || fail "recording"
"$bin" --replay "$work/r.rec" --summary --data-dir "$work/unused" > "$work/replayed" 2> "$work/err" ||
    fail "replay of a fresh recording: $(cat "$work/err")"
diff <(runs "$work/recorded") <(runs "$work/replayed") > /dev/null || fail "replayed summary lines differ"
[ ! -e "$work/unused" ] || fail "a replay wrote a data folder"

cp -r "$here/config" "$work/config"
printf '\n# a comment changes nothing\n' >> "$work/config/scene.toml"
"$bin" --replay "$work/r.rec" --config "$work/config" > /dev/null 2> "$work/err" ||
    fail "a comment in the config refused the replay: $(cat "$work/err")"
sed -i 's/^startingSpeed = .*/startingSpeed = 4.5/' "$work/config/scene.toml"
"$bin" --replay "$work/r.rec" --config "$work/config" > /dev/null 2> "$work/err"
code=$?
[ "$code" -eq 2 ] && grep -q "was recorded with another config" "$work/err" ||
    fail "another config: exit $code, $(cat "$work/err")"

head -c 2000 "$work/r.rec" > "$work/cut.rec"
"$bin" --replay "$work/cut.rec" > /dev/null 2> "$work/err"
code=$?
[ "$code" -eq 2 ] && grep -q "cut.rec:" "$work/err" || fail "damaged replay: exit $code, $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "replay: ok"
exit "$failures"
