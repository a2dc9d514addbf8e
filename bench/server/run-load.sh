#!/usr/bin/env bash
# The leaderboard load benchmark: for each store, seeds PLAYERS players into a fresh store, starts the
# real quillaby-server on a free loopback port against it, and runs quillaby-loadgen for SECONDS.
#   bench/server/run-load.sh [BUILD_DIR] [sqlite] [postgres]
# Settings (environment): PLAYERS (1000000), LOAD_SECONDS (20), WRITERS (16), READERS (16),
# MIX (top=20,around=40,rank=40), SERVER_THREADS (64).
# PostgreSQL runs in a throwaway cluster (tests/server/pg-cluster.sh), durable as a primary should be
# (fsync and synchronous commit on), with PG_OPTIONS for its memory settings. Everything it makes is
# removed at the end, also when it fails or is stopped.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
shift || true
stores=("$@")
[ ${#stores[@]} -gt 0 ] || stores=(sqlite postgres)
build=$(cd "$build" && pwd) || exit 1
for p in quillaby-server quillaby-loadgen; do
    if [ ! -x "$build/$p" ]; then
        echo "run-load: $build/$p is missing; build it first (cmake --build $build --target $p)" >&2
        exit 1
    fi
done
export PLAYERS=${PLAYERS:-1000000} LOAD_SECONDS=${LOAD_SECONDS:-20} WRITERS=${WRITERS:-16} READERS=${READERS:-16}
export MIX=${MIX:-top=20,around=40,rank=40} SERVER_THREADS=${SERVER_THREADS:-64}
PG_OPTIONS=${PG_OPTIONS:--c shared_buffers=1GB -c max_wal_size=4GB -c checkpoint_timeout=30min}

# One store, in the current environment: run_one sqlite | run_one postgres (inside the cluster).
work=
server=
run_one() {
    local kind=$1 url status=0
    work=$(mktemp -d)
    trap '[ -n "$server" ] && kill -TERM "$server" 2> /dev/null && wait "$server"; rm -rf "$work"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    case $kind in
    sqlite) url="sqlite:$work/store.db" ;;
    postgres) url="postgres:$QB_TEST_PG_CONNINFO" ;;
    esac
    cat > "$work/server.toml" << EOF
# Limits off: one address sends everything here, and the benchmark measures the service, not them.
[http]
threads = $SERVER_THREADS
max_connections = 4096
keep_alive_max_requests = 1000000
[limits]
address_rate = 0.0
submit_rate = 0.0
create_rate = 0.0
EOF
    echo "== $kind: seeding $PLAYERS players"
    "$build/quillaby-loadgen" seed --store "$url" --players "$PLAYERS" 2> "$work/seed.err" || {
        cat "$work/seed.err" >&2
        return 1
    }
    if [ "$kind" = postgres ]; then
        # What an operator does after a bulk load: fresh statistics and visibility for the planner.
        psql -X -q -d "$QB_TEST_PG_CONNINFO" -c 'VACUUM ANALYZE' || return 1
    fi
    "$build/quillaby-server" --listen 127.0.0.1:0 --store "$url" --config "$work/server.toml" \
        > "$work/server.out" 2> "$work/server.err" &
    server=$!
    local port=
    for _ in $(seq 1 600); do
        port=$(grep -o 'listening on 127\.0\.0\.1:[0-9]*' "$work/server.err" "$work/server.out" 2> /dev/null |
            head -1 | sed 's/.*://')
        [ -n "$port" ] && break
        kill -0 "$server" 2> /dev/null || break
        sleep 0.2
    done
    if [ -z "$port" ]; then
        echo "run-load: the server did not start:" >&2
        cat "$work/server.err" >&2
        return 1
    fi
    grep -h 'boards loaded' "$work/server.err" "$work/server.out" || true
    echo "== $kind: $WRITERS writers, $READERS readers, $LOAD_SECONDS s on 127.0.0.1:$port"
    "$build/quillaby-loadgen" run --target "127.0.0.1:$port" --players "$PLAYERS" --writers "$WRITERS" \
        --readers "$READERS" --seconds "$LOAD_SECONDS" --mix "$MIX" || status=1
    kill -TERM "$server"
    wait "$server" || { echo "run-load: the server did not stop cleanly" >&2; status=1; }
    server=
    grep -h -i 'error' "$work/server.err" | head -5 >&2
    return $status
}

if [ "${RUN_LOAD_ONE:-}" != "" ]; then
    run_one "$RUN_LOAD_ONE"
    exit $?
fi

echo "machine: $(nproc) cores, $(uname -r); $(date -u +%FT%TZ)"
failures=0
for kind in "${stores[@]}"; do
    case $kind in
    sqlite) RUN_LOAD_ONE=sqlite bash "$0" "$build" || failures=$((failures + 1)) ;;
    postgres)
        QB_PG_OPTIONS="$PG_OPTIONS" RUN_LOAD_ONE=postgres \
            bash "$root/tests/server/pg-cluster.sh" bash "$0" "$build" || failures=$((failures + 1))
        ;;
    *)
        echo "run-load: unknown store '$kind' (sqlite or postgres)" >&2
        failures=$((failures + 1))
        ;;
    esac
done
exit "$failures"
