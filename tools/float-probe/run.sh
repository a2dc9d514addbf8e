#!/usr/bin/env bash
# Finds floating-point differences between the desktop build (g++, x86-64, glibc) and the browser
# build (emscripten, WebAssembly, run under Node): builds tools/float-probe/FloatProbe.cpp both ways
# with the game's flags and prints, per function, how many of the sweep's values differ. Exits 1
# when a function of the engine's ExactMath differs (the game's rules use only those), 77 when
# emscripten is not installed.
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! command -v em++ >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
    echo "float probe: skipped (no em++ or node; make web-deps installs them)"
    exit 77
fi
# shellcheck source=../../web/emenv.sh
. "$here/web/emenv.sh" || exit 77
src=("$here/tools/float-probe/FloatProbe.cpp" "$here/src/platform/engine/ExactMath.cpp")
flags=(-std=c++20 -O2 -ffp-contract=off -I"$here/src")
g++ "${flags[@]}" "${src[@]}" -o "$work/native" || exit 1
em++ "${flags[@]}" "${src[@]}" -sENVIRONMENT=node -sSINGLE_FILE=1 -o "$work/probe.js" 2> "$work/em.log" ||
    { cat "$work/em.log" >&2; exit 1; }
"$work/native" > "$work/native.txt" || exit 1
node "$work/probe.js" > "$work/wasm.txt" 2> "$work/node.log" || { head -c 2000 "$work/node.log" >&2; exit 1; }
paste -d' ' "$work/native.txt" "$work/wasm.txt" |
    awk '{ n[$1]++; if ($3 != $6) d[$1]++ }
         END { for (f in n) printf "%-9s %6d of %d differ\n", f, d[f], n[f] }' | sort > "$work/report"
cat "$work/report"
if grep -E '^Exact' "$work/report" | grep -vq ' 0 of '; then
    echo "float probe: an exact function differs between the builds"
    exit 1
fi
echo "float probe: ok"
