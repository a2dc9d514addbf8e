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
# CPU seconds (user + system) used so far by the given processes and their children's threads.
cpu_seconds() {
    local ticks=0 pid
    for pid in "$@"; do
        [ -r "/proc/$pid/stat" ] || continue
        ticks=$((ticks + $(sed 's/^.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}')))
    done
    awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'
}
# The cluster's processes: the postmaster and its children.
pg_pids() {
    local master
    master=$(head -1 "$PGHOST/data/postmaster.pid" 2> /dev/null) || return
    echo "$master"
    ps -o pid= --ppid "$master"
}
pg_counters() {
    psql -X -At -F ' ' -d "$QB_TEST_PG_CONNINFO" -c "SELECT w.wal_bytes, w.wal_sync, d.xact_commit FROM pg_stat_wal w,
        pg_stat_database d WHERE d.datname = current_database()"
}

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
    local serverCpu pgCpu=0 pgBefore=
    serverCpu=$(cpu_seconds "$server")
    if [ "$kind" = postgres ]; then
        pgCpu=$(cpu_seconds $(pg_pids))
        pgBefore=$(pg_counters)
    fi
    "$build/quillaby-loadgen" run --target "127.0.0.1:$port" --players "$PLAYERS" --writers "$WRITERS" \
        --readers "$READERS" --seconds "$LOAD_SECONDS" --mix "$MIX" | tee "$work/load.out" || status=1
    local submits
    submits=$(awk '$1 == "submit" { print $2 }' "$work/load.out")
    awk -v a="$serverCpu" -v b="$(cpu_seconds "$server")" -v s="$LOAD_SECONDS" \
        -v rss="$(awk '/^VmRSS/ { print $2 }' "/proc/$server/status")" \
        'BEGIN { printf "server cpu: %.1f s in %s s (%.2f cores), resident %.0f MB\n", b - a, s, (b - a) / s, rss / 1024 }'
    if [ "$kind" = postgres ]; then
        read -r walBytes walSyncs commits <<< "$pgBefore"
        read -r walBytes2 walSyncs2 commits2 <<< "$(pg_counters)"
        awk -v a="$pgCpu" -v b="$(cpu_seconds $(pg_pids))" -v n="${submits:-0}" -v s="$LOAD_SECONDS" \
            -v wb=$((walBytes2 - walBytes)) -v ws=$((walSyncs2 - walSyncs)) -v c=$((commits2 - commits)) \
            'BEGIN { printf "postgres cpu: %.1f s in %s s (%.2f cores), %.0f us a submission; " \
                "wal %.0f bytes a submission, %d commits in %d wal syncs\n",
                b - a, s, (b - a) / s, n ? (b - a) * 1e6 / n : 0, n ? wb / n : 0, c, ws }'
        # What the same reads would cost in SQL on a replica, at the board's middle.
        psql -X -q -d "$QB_TEST_PG_CONNINFO" << 'SQL'
SELECT -score AS s, at_ms AS a, player_id AS p FROM board_entries WHERE board = 'all'
    ORDER BY -score, at_ms, player_id OFFSET (SELECT count(*) / 2 FROM board_entries WHERE board = 'all') LIMIT 1 \gset
\timing on
\echo rank count in SQL for the middle player of all:
SELECT count(*) AS ahead FROM board_entries WHERE board = 'all' AND (-score, at_ms, player_id) < (:s, :a, :'p');
\echo top 10 in SQL:
SELECT count(*) FROM (SELECT player_id FROM board_entries WHERE board = 'all' ORDER BY -score, at_ms, player_id LIMIT 10) t;
SQL
    fi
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
