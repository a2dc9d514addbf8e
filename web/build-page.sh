#!/usr/bin/env bash
# Builds the browser page into the given folder (default build-web/): the libraries first (cached,
# see build-libs.sh), then the game with emscripten, then prints the download size.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-build-web}"
# shellcheck source=emenv.sh
. "$here/emenv.sh"
libs="$("$here/build-libs.sh")"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
emcmake cmake -S "$here/.." -B "$out" -DCMAKE_BUILD_TYPE="${WEB_BUILD_TYPE:-Release}" -DQUILLABY_TESTS=OFF \
  -DQUILLABY_BENCH=OFF -DQUILLABY_WEB_LIBS="$libs" \
  -DCMAKE_CXX_FLAGS_RELEASE="-Oz -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Oz" >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log" >&2; exit 1; }
rm -f "$out.configure.log"
cmake --build "$out" -j "$jobs"
size() { gzip -9c "$1" | wc -c; }
wasm=$(size "$out/index.wasm") data=$(size "$out/index.data") js=$(size "$out/index.js")
echo "web page in $out/: index.wasm $((wasm / 1024)) KiB + index.data $((data / 1024)) KiB" \
  "+ index.js $((js / 1024)) KiB gzipped"
