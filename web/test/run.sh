#!/usr/bin/env bash
# The browser test: serves the page folder (BUILD_DIR/site) on 127.0.0.1 and drives it in headless
# Chromium: play and the frame rate on a 390x844 phone at pixel ratio 3, screenshots at three more
# sizes, then loading, offline, updates, a storage that fails and two tabs (page-load.mjs).
# With a native quillaby-server, a run played in the page is then verified by it (verify-run.mjs), and
# the page plays on the online leaderboard of that server, started for the test (online.sh).
# Usage: run.sh [BUILD_DIR [SERVER_PROGRAM]] (default build-web). Screenshots and consoles go to
# BUILD_DIR/page-test/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build-web}" && pwd)"
site="$build/site"
server_program="${2:-}"
out="$build/page-test"
for tool in node npm python3; do
  command -v "$tool" >/dev/null || { echo "web test: $tool is missing (make web-deps)" >&2; exit 1; }
done
[ -f "$site/index.html" ] || { echo "web test: $site/index.html is missing (make web)" >&2; exit 1; }
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

rm -rf "$out"
mkdir -p "$out"
python3 "$here/../serve.py" "$site" 0 >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  address="$(sed -n 's/^serving .* at \(http[^ ]*\)$/\1/p' "$out/server.log")"
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "web test: the page server did not start" >&2; cat "$out/server.log" >&2; exit 1; }

status=0
start=$(date +%s)
node "$here/page-test.mjs" "${address}index.html" "$out" --viewport 390x844 --dpr 3 --fps 55 || status=1
node "$here/page-test.mjs" "${address}index.html" "$out" --viewport 412x915 --dpr 2.625 --look || status=1
node "$here/page-test.mjs" "${address}index.html" "$out" --viewport 360x640 --dpr 2 --look || status=1
node "$here/page-test.mjs" "${address}index.html" "$out" --viewport 844x390 --dpr 3 --look || status=1
node "$here/page-load.mjs" "$site" "$out" || status=1
if [ -n "$server_program" ]; then
  node "$here/verify-run.mjs" "${address}index.html" "$out/verify" "$server_program" || status=1
  "$here/online.sh" "$build" "$(dirname "$server_program")" || status=1
else
  echo "web test: no server program given, a browser run is not verified natively"
fi
echo "web test: $(($(date +%s) - start)) s"
exit $status
