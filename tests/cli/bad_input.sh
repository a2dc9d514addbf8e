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

[ "$failures" -eq 0 ] && echo "bad input: ok"
exit "$failures"
