#!/usr/bin/env bash
# The browser test: serves the built page on 127.0.0.1 and drives it in headless Chromium at two
# phone sizes. Usage: run.sh [BUILD_DIR] (default build-web). Screenshots and the page's console go
# to BUILD_DIR/page-test/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build-web}" && pwd)"
out="$build/page-test"
for tool in node npm python3; do
  command -v "$tool" >/dev/null || { echo "web test: $tool is missing (make web-deps)" >&2; exit 1; }
done
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

rm -rf "$out"
mkdir -p "$out"
python3 "$here/../serve.py" "$build" 0 >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  address="$(sed -n 's/^serving .* at \(http[^ ]*\)$/\1/p' "$out/server.log")"
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "web test: the page server did not start" >&2; cat "$out/server.log" >&2; exit 1; }

status=0
node "$here/page-test.mjs" "${address}index.html" "$out" --viewport 390x844 --dpr 3 || status=1
node "$here/page-test.mjs" "${address}index.html" "$out" --viewport 412x915 --dpr 2.625 --look || status=1
exit $status
