#!/usr/bin/env bash
# The game on the online leaderboard killed (SIGKILL) at random moments of autoplay, again and again
# on one data folder, with a real quillaby-server on loopback: after every kill the store is whole,
# every run the game printed (printed after it ended and its recording was kept) is queued with its
# recording, no run is queued twice, and every run the server holds is one the game queued, once.
set -uo pipefail
bin="$1"
server="$2"
kills="${3:-30}"
work=$(mktemp -d)
spid=
cleanup() {
    [ -n "$spid" ] && kill "$spid" 2> /dev/null && wait "$spid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

printf '[limits]\naddress_rate = 0.0\nsubmit_rate = 0.0\ncreate_rate = 0.0\n[verify]\nworkers = 2\n' > "$work/server.toml"
"$server" --listen 127.0.0.1:0 --data-dir "$work/server" --config "$work/server.toml" --log-file "$work/server.log" \
    2> /dev/null &
spid=$!
port=
for _ in $(seq 100); do
    port=$(grep -o 'listening on 127\.0\.0\.1:[0-9]*' "$work/server.log" 2> /dev/null | cut -d: -f2)
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || { echo "FAIL the server did not start"; exit 1; }

here="$(cd "$(dirname "$0")/../.." && pwd)"
cp -r "$here/config" "$work/config"
sed -i "s|^serverUrl = .*|serverUrl = \"http://127.0.0.1:$port\"|" "$work/config/services.toml"
data="$work/data"
"$bin" --headless --frames 1 --data-dir "$data" --config "$work/config" > /dev/null 2>&1
# A player signed in before (the autopilot cannot use the sign-in page); the game makes it on the server.
sqlite3 "$data/settings.db" "INSERT INTO online_account VALUES('127.0.0.1:$port', 'Kill', '', '', 1)"

q() { sqlite3 "$data/settings.db" "$1"; }
printed=0
RANDOM=23
for i in $(seq 1 "$kills"); do
    "$bin" --headless --autoplay --runs 1000000 --seed $((i * 7919)) --summary --data-dir "$data" \
        --config "$work/config" > "$work/out" 2> "$work/err" &
    pid=$!
    sleep "0.$((RANDOM % 9))$((RANDOM % 10))"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    printed=$((printed + $(grep -c '"run"' "$work/out")))
    integrity=$(q 'PRAGMA integrity_check')
    [ "$integrity" = ok ] || fail "kill $i: integrity '$integrity'"
    # Queued, on its way or settled: every run but one whose game ended before its recording was kept.
    kept=$(q "SELECT COUNT(*) FROM online_runs WHERE status <> 'recording' AND reason NOT LIKE 'the game ended%'")
    [ "$kept" -ge "$printed" ] || fail "kill $i: $printed runs printed, $kept queued with their recordings"
    doubled=$(q "SELECT COUNT(*) - COUNT(DISTINCT recording) FROM online_runs WHERE recording <> ''")
    [ "$doubled" -eq 0 ] || fail "kill $i: $doubled runs queued twice"
done

# Then left to play two runs unharmed, the game sends what the kills left queued (a slow build may
# not have finished a run between two kills).
"$bin" --headless --autoplay --runs 2 --seed 1 --data-dir "$data" --config "$work/config" > /dev/null 2>&1
doubled=$(q "SELECT COUNT(*) - COUNT(DISTINCT recording) FROM online_runs WHERE recording <> ''")
[ "$doubled" -eq 0 ] || fail "after the last session: $doubled runs queued twice"
kill "$spid"
wait "$spid"
spid=
ss() { sqlite3 "$work/server/leaderboard.db" "$1"; }
q "SELECT run_id FROM online_runs" | sort > "$work/client-ids"
ss "SELECT run_id FROM runs" | sort > "$work/server-ids"
unknown=$(comm -13 "$work/client-ids" "$work/server-ids" | wc -l)
[ "$unknown" -eq 0 ] || fail "the server holds $unknown runs the game never queued"
sent=$(wc -l < "$work/server-ids")
refused=$(ss "SELECT COUNT(*) FROM runs WHERE status = 'refused'")
doubled=$(ss "SELECT COUNT(*) - COUNT(DISTINCT recording) FROM runs")
[ "$doubled" -eq 0 ] || fail "the server holds $doubled runs twice"
[ "$refused" -eq 0 ] || fail "the server refused $refused of the game's runs: $(ss "SELECT reason FROM runs WHERE status = 'refused' LIMIT 1")"
[ "$sent" -gt 0 ] || fail "no run reached the server"
[ "$failures" -eq 0 ] && echo "kill online: $kills kills ok, $printed runs printed, $(wc -l < "$work/client-ids") queued, $sent on the server"
exit "$failures"
