#!/usr/bin/env bash
# Autoplay soak: sessions of autopilot runs, seed after seed, until the time is up. Any sanitizer
# report, crash or stuck run (the session then exits non-zero) fails it. Prints how many runs fit.
#   soak.sh BIN SECONDS [RUNS_PER_SESSION] [FIRST_SEED]
set -uo pipefail
bin="$1"
seconds="${2:-600}"
per="${3:-20}"
seed="${4:-500000}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$SECONDS
runs=0
sessions=0
while [ $((SECONDS - start)) -lt "$seconds" ]; do
    # A session that outlives the whole soak is frozen, whatever the stuck watch says.
    timeout $((seconds + 300)) "$bin" --headless --autoplay --runs "$per" --seed "$seed" --summary \
        --data-dir "$work/data" > "$work/out" 2> "$work/err"
    code=$?
    done_runs=$(grep -c '"run"' "$work/out")
    runs=$((runs + done_runs))
    sessions=$((sessions + 1))
    if [ "$code" -ne 0 ] || grep -q 'ERROR: \|runtime error' "$work/err"; then
        echo "soak: FAILED at seed $seed (exit $code) after $runs runs"
        grep -m 20 'ERROR\|runtime error\|stuck\|SUMMARY' "$work/err"
        exit 1
    fi
    grep '"cause"' "$work/out" | grep -o '"cause":"[a-zA-Z]*"' >> "$work/causes"
    seed=$((seed + per))
done
echo "soak: $runs runs in $sessions sessions and $((SECONDS - start)) s, no reports, none stuck;" \
    "causes: $(sort "$work/causes" | uniq -c | tr -s ' \n' ' ')"
