#!/usr/bin/env bash
# Bad input on the command line is refused up front with one line on stderr and the documented exit
# code; errors found during a session reach stderr even when the summary owns stdout.
set -uo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME CODE FRAGMENT ARGS...: exit code CODE within 20 s, FRAGMENT on stderr, nothing but JSON
# lines on stdout.
expect() {
    local name="$1" code="$2" fragment="$3"
    shift 3
    timeout 20 "$bin" "$@" > "$work/out" 2> "$work/err"
    local got=$?
    if [ "$got" -ne "$code" ]; then
        echo "FAIL $name: exit $got, expected $code; stderr: $(head -c 300 "$work/err")"
        failures=$((failures + 1))
    elif ! grep -qF -- "$fragment" "$work/err"; then
        echo "FAIL $name: stderr lacks '$fragment': $(head -c 300 "$work/err")"
        failures=$((failures + 1))
    elif grep -qv '^{' "$work/out"; then
        echo "FAIL $name: stdout holds more than JSON lines: $(head -c 300 "$work/out")"
        failures=$((failures + 1))
    fi
}

data="$work/data"
mkdir -p "$data" "$work/cfg-fifo" "$work/cfg-table"
touch "$work/afile"
mkfifo "$work/cfg-fifo/scene.toml"
printf '[Snake]\nslidingSpeed = 1.0\n[Snak]\nfollowingSpeed = 3.0\n' > "$work/cfg-table/scene.toml"
cp "$(dirname "$0")/../../config/services.toml" "$work/cfg-table/"
mkdir -p "$work/damaged"
head -c 8192 /dev/urandom > "$work/damaged/settings.db"

expect seconds-nan 2 "Value nan is not a finite number" --headless --seconds nan --data-dir "$data"
expect seconds-inf 2 "is not a finite number" --headless --seconds inf --data-dir "$data"
expect data-dir-file 2 "--data-dir $work/afile: is a file" --headless --summary --frames 2 --data-dir "$work/afile"
expect autoplay-player 2 "--autoplay: sleepy not in {expert,idle,novice}" --headless --autoplay=sleepy --data-dir "$data"
expect screenshot-no-folder 2 "--screenshot $work/none/shot.png: folder $work/none does not exist" \
    --headless --frames 2 --data-dir "$data" --screenshot "$work/none/shot.png"
expect screenshot-folder 2 "is a folder, expected a file name" --headless --frames 2 --data-dir "$data" \
    --screenshot "$work"
expect log-file-no-folder 2 "--log-file $work/none/log.txt" --headless --frames 2 --data-dir "$data" \
    --log-file "$work/none/log.txt"
expect screenshot-disk-full 1 "cannot write screenshot '/dev/full' (No space left on device)" \
    --headless --frames 2 --data-dir "$data" --screenshot /dev/full
expect config-fifo 2 "scene.toml: cannot open: is a FIFO" --headless --frames 2 --data-dir "$data" \
    --config "$work/cfg-fifo"
expect config-misspelt-table 2 "scene.toml:3: key 'Snak': unknown table (did you mean 'Snake'?)" \
    --headless --frames 2 --data-dir "$data" --config "$work/cfg-table"
expect summary-keeps-errors 0 "is damaged" --headless --summary --frames 2 --data-dir "$work/damaged"

# expect_one NAME CODE FRAGMENT ARGS...: as expect, and stderr is that one line.
expect_one() {
    local before=$failures
    expect "$@"
    if [ "$failures" -eq "$before" ] && [ "$(wc -l < "$work/err")" -ne 1 ]; then
        echo "FAIL $1: stderr has $(wc -l < "$work/err") lines, expected one: $(head -c 300 "$work/err")"
        failures=$((failures + 1))
    fi
}

for arg in "--runs 0x10" "--runs 16abc" "--frames 1e3" "--frames 0b11" "--width 0x200" "--height 960px" \
    "--seconds 0x10" "--seconds 2s" "--seconds 1e"; do
    # shellcheck disable=SC2086
    expect_one "number ${arg// /=}" 2 "${arg% *}: Value ${arg#* } is not a" --headless --summary $arg --data-dir "$data"
done
for flag in --log-file --screenshot --record; do
    expect_one "${flag#--}-empty" 2 "$flag: an empty file name" --headless --summary --frames 2 --data-dir "$data" "$flag" ''
done
expect_one data-dir-empty 2 "--data-dir: an empty folder name" --headless --summary --frames 2 --data-dir ''
expect_one log-file-full 1 "--log-file /dev/full: cannot be written (No space left on device)" \
    --headless --summary --frames 2 --data-dir "$data" --log-file /dev/full
recording="$(dirname "$0")/../replay/autoplay-8-runs.rec"
expect_one replay-and-record 2 "excludes" --replay "$recording" --record "$work/again.rec"
[ -e "$work/again.rec" ] && { echo "FAIL replay-and-record: a recording was written"; failures=$((failures + 1)); }
mkfifo "$work/replay.fifo"
expect_one replay-fifo 2 "replay.fifo: cannot open the replay: is a FIFO" --replay "$work/replay.fifo"
expect_one replay-device 2 "/dev/zero: cannot open the replay: is a device" --replay /dev/zero
expect_one buy-skins-and-replay 2 "excludes" --replay "$recording" --buy-skins

# The saved progress: a special file at its name, an empty file, a damaged value. Each is one line on
# stderr under the summary, nothing hangs, and what the player had stays on disk.
mkdir -p "$work/fifo-data" "$work/empty-data" "$work/value-data" "$work/quiet-data"
mkfifo "$work/fifo-data/settings.db"
expect_one settings-fifo 0 "fifo-data/settings.db is a FIFO, expected a database file" \
    --headless --summary --frames 2 --data-dir "$work/fifo-data"
[ -p "$work/fifo-data/settings.db" ] || { echo "FAIL settings-fifo: the FIFO was moved"; failures=$((failures + 1)); }
: > "$work/empty-data/settings.db"
expect_one settings-empty 0 "is damaged (file is empty" --headless --summary --frames 2 --data-dir "$work/empty-data"
sqlite3 "$work/value-data/settings.db" "PRAGMA journal_mode=WAL;
    CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value); INSERT INTO prefs VALUES('diamond', 'abc');" > /dev/null
expect_one settings-damaged-value 0 "key 'diamond' held the text 'abc', expected an integer" \
    --headless --summary --frames 2 --data-dir "$work/value-data"
[ "$(sqlite3 "$work/value-data/settings.db" "SELECT value FROM prefs_damaged WHERE key = 'diamond'")" = abc ] ||
    { echo "FAIL settings-damaged-value: the value is not kept"; failures=$((failures + 1)); }
# A clean session: nothing on stderr at all.
"$bin" --headless --autoplay --runs 2 --summary --data-dir "$work/quiet-data" > /dev/null 2> "$work/err"
[ -s "$work/err" ] && { echo "FAIL quiet-summary: $(head -c 300 "$work/err")"; failures=$((failures + 1)); }

# A disk that fills during a session (a file size limit, its signal ignored as a full disk sends none):
# one line per key that failed, and the count when the game ends.
mkdir -p "$work/full-data"
"$bin" --headless --frames 2 --data-dir "$work/full-data" 2> /dev/null
size=$(($(stat -c %s "$work/full-data/settings.db") + 16384))
(trap '' XFSZ; exec prlimit --fsize=$size "$bin" --headless --autoplay --runs 20 --summary \
    --data-dir "$work/full-data") > /dev/null 2> "$work/err"
if ! grep -q "cannot save key 'diamond'" "$work/err" || ! grep -q 'writes of [0-9]* keys did not reach' "$work/err" ||
    [ "$(wc -l < "$work/err")" -gt 4 ]; then
    echo "FAIL disk-fills: $(head -c 600 "$work/err")"
    failures=$((failures + 1))
fi

# One list of many bad entries: the first 20 errors, then how many more.
mkdir -p "$work/cfg-long"
cp "$(dirname "$0")/../../config/"*.toml "$work/cfg-long/"
{
    printf '[SnakeInShop]\nsnakeValue = ['
    for _ in $(seq 1 5000); do printf "0, "; done
    printf '0]\n'
} > "$work/long.toml"
grep -v '^snakeValue' "$work/cfg-long/scene.toml" | grep -v '^\[SnakeInShop\]' > "$work/cfg-long/rest.toml"
cat "$work/cfg-long/rest.toml" "$work/long.toml" > "$work/cfg-long/scene.toml"
expect config-many-errors 2 "quillaby: … and 4982 more" --headless --frames 2 --data-dir "$data" \
    --config "$work/cfg-long"
[ "$(wc -l < "$work/err")" -eq 21 ] || { echo "FAIL config-many-errors: $(wc -l < "$work/err") lines"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "bad input: ok"
exit "$failures"
