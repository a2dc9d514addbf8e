#!/usr/bin/env bash
# The throwaway cluster script: the command reaches an empty database on a Unix socket only, its exit
# status comes back, and the cluster is stopped and removed however the run ends.
set -uo pipefail
script="$(dirname "$0")/pg-cluster.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# Job control, so that the script started in the background still takes SIGINT as a terminal gives it.
set -m

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# The cluster folder of the last run must be gone, and no server left running in it.
check_removed() {
    local name=$1 dir
    dir=$(cat "$work/dir" 2> /dev/null)
    if [ -z "$dir" ]; then
        fail "$name: the command never ran"
        return
    fi
    for _ in $(seq 1 40); do
        [ -d "$dir" ] || ps -eo args | grep -v grep | grep -qF "$dir" || break
        sleep 0.25
    done
    [ -d "$dir" ] && fail "$name: $dir is still there"
    ps -eo args | grep -v grep | grep -qF "$dir/data" && fail "$name: a server still runs in $dir"
    rm -f "$work/dir"
}

# name | command run inside the cluster | how the script is ended | expected exit status
cases=(
    "exit status|exit 3|wait|3"
    "success|exit 0|wait|0"
    "interrupt|sleep 20|INT|130"
    "terminate|sleep 20|TERM|143"
    "killed outright|sleep 20|KILL|137"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name cmd ending expected <<< "$c"
    bash "$script" bash -c 'echo "$PGHOST" > "$1/dir"; '"$cmd" inner "$work" > "$work/out" 2>&1 &
    pid=$!
    if [ "$ending" != wait ]; then
        for _ in $(seq 1 100); do [ -s "$work/dir" ] && break; sleep 0.1; done
        kill -"$ending" "$pid"
    fi
    wait "$pid" 2> /dev/null
    rc=$?
    [ "$rc" = "$expected" ] || fail "$name: exit status $rc, expected $expected ($(cat "$work/out"))"
    check_removed "$name"
done

# What the command sees: an empty database named by the connection string, reached by psql, and no
# TCP listener.
out=$(bash "$script" bash -c '
    echo "$PGHOST" > "$1/dir"
    psql -X -At -d "$QB_TEST_PG_CONNINFO" -c "SHOW listen_addresses" -c "SELECT current_database()" \
        -c "SELECT count(*) FROM pg_tables WHERE schemaname = '"'public'"'"' inner "$work" 2>&1)
[ "$out" = "$(printf '\nquillaby\n0')" ] || fail "inside the cluster: got '$out'"
check_removed "inside the cluster"

[ "$failures" -eq 0 ] && echo "pg-cluster: all cases ok"
exit "$failures"
