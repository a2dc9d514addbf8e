#!/usr/bin/env bash
# Builds the C and C++ libraries of the browser build from their release tarballs into a cache folder
# outside the clone, and prints that folder (its include/ and lib/ are what the game links).
#
# The folder is keyed by the tarballs' contents, this script and the emscripten version, so it is
# built once and reused until one of them changes. Sources: QUILLABY_WEB_SOURCES (a folder of the
# tarballs, see README.md).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=emenv.sh
. "$here/emenv.sh"

# A relative folder is taken from the project's root, as the Makefile gives it.
src="${QUILLABY_WEB_SOURCES:-../shared/third_party/web}"
case "$src" in /*) ;; *) src="$here/../$src" ;; esac
tarballs=(SDL-2.26.5.tar.xz SDL_image-2.6.3.tar.xz SDL_ttf-2.20.1.tar.xz freetype-2.12.1.tar.xz
  SDL_mixer-2.6.2.tar.xz box2d-2.4.1.tar.xz imgui-1.86.tar.xz sqlite-amalgamation-3.53.2.tar.xz)
for t in "${tarballs[@]}"; do
  if [ ! -f "$src/$t" ]; then
    echo "build-libs: $src/$t is missing (set QUILLABY_WEB_SOURCES to the folder of the web library tarballs)" >&2
    exit 1
  fi
done

# Another packing of the same releases builds too; it is only said.
(cd "$src" && sha256sum --quiet -c "$here/SOURCES.sha256" 2>/dev/null) ||
  echo "build-libs: the tarballs in $src differ from web/SOURCES.sha256 (another packing of the same releases?)" >&2
key="$( (cd "$src" && sha256sum "${tarballs[@]}") | sha256sum | cut -c1-16)"
key="$key-$( (cat "$0" "$here/emenv.sh" "$here/ftmodule.h"; echo "$QB_EM_VERSION") | sha256sum | cut -c1-8)"
out="$QB_WEB_CACHE_ROOT/$key"
if [ -f "$out/.complete" ]; then
  echo "$out"
  exit 0
fi

jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Kept after a failure, so a second try reuses what was configured and built.
work="$QB_WEB_CACHE_ROOT/work-$key"
mkdir -p "$work"
stage="$out.partial"
rm -rf "$stage"
mkdir -p "$stage/include" "$stage/lib"
log="$work/build.log"
: >"$log"
echo "build-libs: building the web libraries into $out (log: $log)" >&2
for t in "${tarballs[@]}"; do
  [ -f "$work/.unpacked-$t" ] || { tar -C "$work" -xf "$src/$t" && touch "$work/.unpacked-$t"; }
done

# Release code: optimised for size (every byte is downloaded), no debug info. Asserts stay on, as in
# Debian's builds of the same code. Setjmp (FreeType's rasteriser) uses the same WebAssembly
# exception instructions as the game's C++.
cflags="-Oz -g0 -sSUPPORT_LONGJMP=wasm"
step() { echo "build-libs: $1" >&2; }
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; echo "build-libs: failed: $*" >&2; exit 1; }; }
# Compiles sources into one static library: lib name, compiler flags..., -- sources...
archive() {
  local name="$1"
  shift
  local flags=() files=() objs=() seen=0 f o a
  for a in "$@"; do
    if [ "$a" = -- ]; then seen=1; elif [ $seen = 0 ]; then flags+=("$a"); else files+=("$a"); fi
  done
  mkdir -p "$work/obj/$name"
  for f in "${files[@]}"; do
    o="$work/obj/$name/$(basename "${f%.*}").o"
    case "$f" in
    *.cpp) echo em++ $cflags -std=c++17 "${flags[@]}" -c "$f" -o "$o" ;;
    *) echo emcc $cflags "${flags[@]}" -c "$f" -o "$o" ;;
    esac
  done | tr '\n' '\0' | xargs -0 -P "$jobs" -I{} sh -c '{}' >>"$log" 2>&1 ||
    { tail -40 "$log" >&2; echo "build-libs: failed to compile $name" >&2; exit 1; }
  for f in "${files[@]}"; do objs+=("$work/obj/$name/$(basename "${f%.*}").o"); done
  run emar rcs "$stage/lib/lib$name.a" "${objs[@]}"
}

# SDL without the subsystems and drivers a page never uses (joysticks, haptics, sensors, the dummy
# and disk drivers, desktop OpenGL), its own small iconv instead of the C library's tables, and no
# YUV, run-length or sub-byte palette blitters (the game draws RGBA art and text).
step "SDL 2.26.5"
run emcmake cmake -S "$work/SDL-2.26.5" -B "$work/b-sdl" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$cflags" -DCMAKE_INSTALL_PREFIX="$stage" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF \
  -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOADSO=OFF -DSDL_OPENGL=OFF -DSDL_DISKAUDIO=OFF \
  -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF -DSDL_SYSTEM_ICONV=OFF \
  -DCMAKE_C_FLAGS="-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_BLIT_0=0"
run cmake --build "$work/b-sdl" -j "$jobs"
run cmake --install "$work/b-sdl"
sdlinc="$stage/include/SDL2"

step "FreeType 2.12.1 (TrueType outlines, smooth rendering)"
# The page's two fonts are TrueType without hinting instructions (web/WebPage.cmake): only that
# driver and the anti-aliasing renderer are registered, so the linker drops the other formats, and
# the options for what these fonts never hold go, the bytecode interpreter among them.
cp "$here/ftmodule.h" "$work/freetype-2.12.1/include/freetype/config/ftmodule.h"
sed -i -E 's@^#define (TT_CONFIG_OPTION_BYTECODE_INTERPRETER|TT_CONFIG_OPTION_SUBPIXEL_HINTING|TT_CONFIG_OPTION_GX_VAR_SUPPORT|TT_CONFIG_OPTION_BDF|TT_CONFIG_OPTION_EMBEDDED_BITMAPS|TT_CONFIG_OPTION_COLOR_LAYERS|FT_CONFIG_OPTION_SVG|FT_CONFIG_OPTION_INCREMENTAL|FT_CONFIG_OPTION_USE_LZW|FT_CONFIG_OPTION_USE_ZLIB|FT_CONFIG_OPTION_MAC_FONTS|FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK|TT_CONFIG_OPTION_POSTSCRIPT_NAMES|FT_CONFIG_OPTION_POSTSCRIPT_NAMES|FT_CONFIG_OPTION_ADOBE_GLYPH_LIST)\b.*@/* #undef \1 */@' \
  "$work/freetype-2.12.1/include/freetype/config/ftoption.h"
run emcmake cmake -S "$work/freetype-2.12.1" -B "$work/b-ft" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$cflags" -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON
run cmake --build "$work/b-ft" -j "$jobs"
run cmake --install "$work/b-ft"

step "SDL_ttf 2.20.1"
d="$work/SDL_ttf-2.20.1"
archive SDL2_ttf -I"$sdlinc" -I"$stage/include/freetype2" -DTTF_USE_HARFBUZZ=0 -- "$d/SDL_ttf.c"
cp "$d/SDL_ttf.h" "$sdlinc/"

step "SDL_image 2.6.3 (PNG and SVG through its built-in decoders)"
d="$work/SDL_image-2.6.3"
archive SDL2_image -I"$sdlinc" -I"$d" -DLOAD_PNG -DLOAD_SVG -DLOAD_BMP -DUSE_STBIMAGE \
  -DSDL_IMAGE_SAVE_PNG=1 -- "$d"/IMG.c "$d"/IMG_png.c "$d"/IMG_stb.c "$d"/IMG_svg.c "$d"/IMG_bmp.c \
  "$d"/IMG_avif.c "$d"/IMG_gif.c "$d"/IMG_jpg.c "$d"/IMG_jxl.c "$d"/IMG_lbm.c "$d"/IMG_pcx.c \
  "$d"/IMG_pnm.c "$d"/IMG_qoi.c "$d"/IMG_tga.c "$d"/IMG_tif.c "$d"/IMG_webp.c "$d"/IMG_xcf.c \
  "$d"/IMG_xpm.c "$d"/IMG_xv.c "$d"/IMG_xxx.c
cp "$d/SDL_image.h" "$sdlinc/"

step "SDL_mixer 2.6.2 (WAV only)"
d="$work/SDL_mixer-2.6.2"
archive SDL2_mixer -I"$sdlinc" -I"$d/include" -I"$d/src" -I"$d/src/codecs" -DMUSIC_WAV -- \
  "$d"/src/*.c "$d"/src/codecs/load_aiff.c "$d"/src/codecs/load_voc.c "$d"/src/codecs/music_wav.c "$d"/src/codecs/mp3utils.c
cp "$d/include/SDL_mixer.h" "$sdlinc/"

step "Box2D 2.4.1"
d="$work/box2d-2.4.1"
archive box2d -I"$d/include" -I"$d/src" -- $(find "$d/src" -name '*.cpp' | sort)
cp -r "$d/include/box2d" "$stage/include/"

step "Dear ImGui 1.86 with its SDL and SDL_Renderer back ends"
d="$work/imgui-1.86"
archive imgui -I"$d" -I"$sdlinc" -- "$d"/imgui.cpp "$d"/imgui_draw.cpp "$d"/imgui_tables.cpp \
  "$d"/imgui_widgets.cpp "$d"/imgui_demo.cpp "$d"/backends/imgui_impl_sdl.cpp \
  "$d"/backends/imgui_impl_sdlrenderer.cpp
mkdir -p "$stage/include/imgui"
cp "$d"/*.h "$d"/backends/imgui_impl_sdl.h "$d"/backends/imgui_impl_sdlrenderer.h "$stage/include/imgui/"

step "SQLite amalgamation 3.53.2"
d="$work/sqlite3"
[ -f "$d/sqlite3.c" ] || d="$(dirname "$(find "$work" -name sqlite3.c | head -1)")"
# No threads in the page; the data folder is on a file system emscripten emulates in memory, in
# rollback-journal mode. Only what the store uses: no WAL, shared cache, UTF-16, JSON, foreign
# keys, generated columns, the deprecated and tracing interfaces or the optimisations that only pay
# off on large tables. (What the parser still calls stays: ALTER, ATTACH and the like.)
archive sqlite3 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -DSQLITE_OMIT_WAL -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_JSON \
  -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_COMPLETE \
  -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_INCRBLOB \
  -DSQLITE_OMIT_DESERIALIZE -DSQLITE_OMIT_AUTHORIZATION \
  -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_AUTOVACUUM -DSQLITE_OMIT_GENERATED_COLUMNS \
  -DSQLITE_OMIT_AUTOMATIC_INDEX -DSQLITE_OMIT_XFER_OPT -DSQLITE_OMIT_CASE_SENSITIVE_LIKE_PRAGMA \
  -DSQLITE_OMIT_COMPILEOPTION_DIAGS -DSQLITE_OMIT_LOCALTIME -DSQLITE_OMIT_HEX_INTEGER \
  -DSQLITE_OMIT_OR_OPTIMIZATION -DSQLITE_OMIT_BETWEEN_OPTIMIZATION -DSQLITE_OMIT_LIKE_OPTIMIZATION \
  -DSQLITE_OMIT_QUICKBALANCE -DSQLITE_OMIT_BTREECOUNT -DSQLITE_OMIT_POPEN -DSQLITE_UNTESTABLE \
  -DSQLITE_MAX_EXPR_DEPTH=0 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -- \
  "$d/sqlite3.c"
cp "$d/sqlite3.h" "$stage/include/"

for l in "${tarballs[@]}"; do echo "$l" >>"$stage/SOURCES"; done
touch "$stage/.complete"
rm -rf "$out"
mv "$stage" "$out"
rm -rf "$work"
echo "$out"
