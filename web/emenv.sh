# Sourced by the web build scripts: puts Debian's emscripten on a private, writable configuration.
#
# Debian's shipped config freezes emscripten's library cache, so any system library it has not
# prebuilt fails to link. A private config with its own cache, seeded once from Debian's, avoids that
# without touching the system. Its tools also need Debian's node modules when `node` is another build.
QB_WEB_CACHE_ROOT="${QB_WEB_CACHE_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/quillaby-web}"
QB_EM_ROOT=/usr/share/emscripten

if ! command -v emcc >/dev/null 2>&1; then
  echo "emcc not found: run make web-deps (installs Debian's emscripten)" >&2
  return 1 2>/dev/null || exit 1
fi

QB_EM_VERSION="$(tr -dc '0-9.' <"$QB_EM_ROOT/emscripten-version.txt" 2>/dev/null || true)"
QB_EM_VERSION="${QB_EM_VERSION:-unknown}"
QB_EM_DIR="$QB_WEB_CACHE_ROOT/emscripten-$QB_EM_VERSION"
export EM_CONFIG="$QB_EM_DIR/config"
if [ -d /usr/share/nodejs ]; then export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"; fi

if [ ! -f "$EM_CONFIG" ]; then
  mkdir -p "$QB_EM_DIR"
  if [ -d "$QB_EM_ROOT/cache" ] && [ ! -d "$QB_EM_DIR/cache" ]; then
    # Hard links where the file system allows (no copy of 700 MB), a copy otherwise.
    cp -al "$QB_EM_ROOT/cache" "$QB_EM_DIR/cache.tmp" 2>/dev/null || {
      rm -rf "$QB_EM_DIR/cache.tmp"
      cp -a "$QB_EM_ROOT/cache" "$QB_EM_DIR/cache.tmp"
    }
    rm -f "$QB_EM_DIR/cache.tmp/cache.lock"
    mv "$QB_EM_DIR/cache.tmp" "$QB_EM_DIR/cache"
  fi
  mkdir -p "$QB_EM_DIR/cache"
  cat >"$EM_CONFIG.tmp" <<EOF
EMSCRIPTEN_ROOT = '$QB_EM_ROOT'
LLVM_ROOT = '/usr/bin'
BINARYEN_ROOT = '/usr'
NODE_JS = '$(command -v node)'
CACHE = '$QB_EM_DIR/cache'
FROZEN_CACHE = False
LLVM_ADD_VERSION = '14'
CLANG_ADD_VERSION = '14'
EOF
  mv "$EM_CONFIG.tmp" "$EM_CONFIG"
fi
