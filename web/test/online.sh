#!/usr/bin/env bash
# The browser page on the online leaderboard: starts the real quillaby-server (SQLite in a temporary
# folder, a free loopback port, runs ranked only once their recording replays to their score), serves
# the page on 127.0.0.1, and drives it in headless Chromium (online-test.mjs): sign in by a typed
# name, play a run, find it ranked and shown on the page's leaderboard. Stops all it started.
#
#   online.sh [BUILD_WEB] [BUILD_NATIVE]   (defaults build-web and build)
#
# Screenshots, the page's console and the server's log go to BUILD_WEB/online-test/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
web="$(cd "${1:-build-web}" && pwd)"
native="$(cd "${2:-build}" && pwd)"
out="$web/online-test"
# The page as it is hosted: the folder of content-hashed files with its service worker.
site="$web/site"
for tool in node npm python3 timeout; do
  command -v "$tool" >/dev/null || { echo "online test: $tool is missing (make web-deps)" >&2; exit 1; }
done
[ -x "$native/quillaby-server" ] || { echo "online test: $native/quillaby-server is missing (make build)" >&2; exit 1; }
[ -f "$site/index.html" ] || { echo "online test: $site/index.html is missing (make web)" >&2; exit 1; }
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

rm -rf "$out"
mkdir -p "$out"
tmp="$(mktemp -d)"
pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap stop EXIT

# Waits for a line matching a sed pattern in a log, printing its captured part.
await_line() {
  local log="$1" pattern="$2" what="$3" got=""
  for _ in $(seq 100); do
    got="$(sed -n "$pattern" "$log" | head -1)"
    [ -n "$got" ] && { echo "$got"; return 0; }
    sleep 0.1
  done
  echo "online test: $what did not start" >&2
  cat "$log" >&2
  return 1
}

python3 "$here/../serve.py" "$site" 0 >"$out/page-server.log" 2>&1 &
pids+=($!)
page="$(await_line "$out/page-server.log" 's/^serving .* at \(http[^ ]*\)$/\1/p' "the page server")"
origin="${page%/}"

# The shipped settings, with the page's origin allowed and limits loose enough for one test.
cat >"$tmp/server.toml" <<TOML
[http]
allowed_origins = "$origin"
read_timeout_ms = 2000
[verify]
replay = true
TOML
"$native/quillaby-server" --listen 127.0.0.1:0 --data-dir "$tmp/data" --config "$tmp/server.toml" \
  --game-config "$here/../../config" --log-level debug >"$out/server.log" 2>&1 &
pids+=($!)
port="$(await_line "$out/server.log" 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "quillaby-server")"

status=0
timeout 110 node "$here/online-test.mjs" "${page}index.html" "http://127.0.0.1:$port" "$out" || status=1
[ $status = 0 ] || { echo "online test: the server's log is $out/server.log" >&2; }
exit $status
