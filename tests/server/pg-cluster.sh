#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster:
#   tests/server/pg-cluster.sh COMMAND [ARGS...]
# The cluster lives in a fresh temporary folder, listens only on a Unix socket there, and is stopped
# and removed when the command ends, fails, or this script is stopped by a signal (and, through a
# watchdog, even when this script is killed outright). The command sees
#   QB_TEST_PG_CONNINFO  a libpq connection string for the empty database "quillaby"
#   PGHOST PGPORT PGUSER PGDATABASE  the same, for psql
# and its exit status is this script's.
# PostgreSQL refuses to run as root, so as root the server runs as the postgres user.
# QB_PG_OPTIONS adds server settings ("-c fsync=off" for quick tests); QB_PG_BIN names the folder of
# initdb and pg_ctl when they are not where Debian puts them.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

find_bin() {
    if [ -n "${QB_PG_BIN:-}" ]; then
        echo "$QB_PG_BIN"
        return
    fi
    local initdb
    initdb=$(dpkg -L postgresql-15 2> /dev/null | grep '/bin/initdb$' | head -1)
    [ -n "$initdb" ] || initdb=$(ls /usr/lib/postgresql/*/bin/initdb 2> /dev/null | sort -V | tail -1)
    [ -n "$initdb" ] || initdb=$(command -v initdb)
    [ -n "$initdb" ] && dirname "$initdb"
}
bin=$(find_bin)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "pg-cluster: no PostgreSQL server binaries found (initdb, pg_ctl); install postgresql (make deps)" \
        "or set QB_PG_BIN to their folder" >&2
    exit 1
fi

as_owner=()
if [ "$(id -u)" = 0 ]; then
    if ! id postgres > /dev/null 2>&1; then
        echo "pg-cluster: running as root needs the postgres user (package postgresql) to own the cluster" >&2
        exit 1
    fi
    as_owner=(runuser -u postgres --)
fi

# The socket path must stay under the kernel's 107-byte limit, so a long TMPDIR is not used.
tmp=${TMPDIR:-/tmp}
[ ${#tmp} -le 60 ] || tmp=/tmp
work=$(mktemp -d "$tmp/qb-pg.XXXXXX") || exit 1
port=${QB_PG_PORT:-5432}
data="$work/data"

stop_cluster() {
    if [ -f "$data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w -t 20 stop > /dev/null 2>&1
    fi
    rm -rf "$work"
}

# A watchdog outside this script's process tree removes the cluster if this script is killed with a
# signal it cannot catch (a test runner's timeout); it leaves as soon as the folder is gone.
script_pid=$$
(
    setsid bash -c '
        while kill -0 "$1" 2> /dev/null && [ -d "$2" ]; do sleep 0.5; done
        if [ -d "$2" ]; then
            if [ -f "$2/data/postmaster.pid" ]; then
                '"${as_owner[*]}"' "$3/pg_ctl" -D "$2/data" -m immediate -w -t 20 stop > /dev/null 2>&1
            fi
            rm -rf "$2"
        fi' watchdog "$script_pid" "$work" "$bin" < /dev/null > /dev/null 2>&1 &
)

child=
on_signal() {
    local sig=$1
    trap - EXIT INT TERM HUP
    [ -n "$child" ] && kill -TERM "$child" 2> /dev/null && wait "$child" 2> /dev/null
    stop_cluster
    exit $((128 + sig))
}
trap stop_cluster EXIT
trap 'on_signal 2' INT
trap 'on_signal 15' TERM
trap 'on_signal 1' HUP

if [ "$(id -u)" = 0 ]; then
    chown postgres: "$work"
fi
chmod 700 "$work"

fail() {
    echo "pg-cluster: $1 (log below)" >&2
    [ -f "$2" ] && tail -20 "$2" >&2
    exit 1
}

"${as_owner[@]}" "$bin/initdb" -D "$data" -U quillaby -A trust -E UTF8 --locale=C --no-sync \
    > "$work/initdb.log" 2>&1 || fail "initdb failed in $data" "$work/initdb.log"
"${as_owner[@]}" "$bin/pg_ctl" -D "$data" -l "$work/server.log" -w -t 30 \
    -o "-k $work -p $port -c listen_addresses= ${QB_PG_OPTIONS:-}" start > /dev/null 2>&1 ||
    fail "the server did not start on $work/.s.PGSQL.$port" "$work/server.log"
"${as_owner[@]}" "$bin/psql" -X -q -h "$work" -p "$port" -U quillaby -d postgres \
    -c 'CREATE DATABASE quillaby' > "$work/createdb.log" 2>&1 ||
    fail "the database quillaby could not be made" "$work/createdb.log"

export QB_TEST_PG_CONNINFO="host=$work port=$port user=quillaby dbname=quillaby"
export PGHOST="$work" PGPORT="$port" PGUSER=quillaby PGDATABASE=quillaby

"$@" &
child=$!
wait "$child"
rc=$?
child=
exit "$rc"
