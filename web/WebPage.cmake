# The browser page: index.html, index.js, index.wasm and index.data (the bundle of what the game
# loads: its sprites, its configuration and the two fonts), with the manifest and icons beside them.
# Release pages carry no debug information; code is optimised for size (it is downloaded).
set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(WEB_FONT_DIR /usr/share/fonts/truetype/dejavu)
foreach(f DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${WEB_FONT_DIR}/${f})
    message(FATAL_ERROR "${WEB_FONT_DIR}/${f} is missing: install fonts-dejavu-core (make deps)")
  endif()
endforeach()

# The fonts cut down to the characters a page of this game can show (Latin-1, punctuation, arrows),
# without hinting (drawn at phone densities it changes nothing, and the page has no hinter for it):
# 25 to 28 KB each instead of 700. They sit where the desktop finds Debian's, so the lookup is the same code.
find_program(PYFTSUBSET pyftsubset)
if(NOT PYFTSUBSET)
  message(FATAL_ERROR "pyftsubset is missing: install fonttools (make web-deps)")
endif()
set(WEB_FONTS)
foreach(f DejaVuSans.ttf DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fonts/${f}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${PYFTSUBSET} ${WEB_FONT_DIR}/${f} --output-file=${CMAKE_BINARY_DIR}/fonts/${f}
      --unicodes=U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193,U+25B2-25BC
      --layout-features=* --drop-tables+=FFTM --no-hinting
    DEPENDS ${WEB_FONT_DIR}/${f} VERBATIM)
  list(APPEND WEB_FONTS ${CMAKE_BINARY_DIR}/fonts/${f})
endforeach()
add_custom_target(web_fonts DEPENDS ${WEB_FONTS})
add_dependencies(quillaby web_fonts)

set_target_properties(quillaby PROPERTIES OUTPUT_NAME index SUFFIX .html)
target_link_options(quillaby PRIVATE
  --shell-file ${WEB_DIR}/shell.html
  --pre-js ${WEB_DIR}/pre.js
  -sMINIFY_HTML=0
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # The small allocator and the browser's own text decoder: less code to download.
  -sMALLOC=emmalloc
  -sTEXTDECODER=2
  -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  # The libraries' setjmp (FreeType) on WebAssembly exceptions, as the game's own C++ uses them.
  -sSUPPORT_LONGJMP=wasm
  -sFORCE_FILESYSTEM=1
  # SDL's own JavaScript calls these emscripten helpers (read from a file: their names start with $).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/library-funcs.json
  --js-library ${WEB_DIR}/library-page.js
  -lidbfs.js
  # index.html.symbols names the functions of the optimised wasm (web/size-report reads it).
  --emit-symbol-map
  # SHELL: keeps CMake from folding the repeated --preload-file flags into one.
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/game/assets"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/config@/game/config"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf@${WEB_FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf@${WEB_FONT_DIR}/DejaVuSans-Bold.ttf")
file(GLOB_RECURSE WEB_BUNDLED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/* ${CMAKE_SOURCE_DIR}/config/*)
set_property(TARGET quillaby APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/shell.html ${WEB_DIR}/pre.js ${WEB_BUNDLED}
  ${WEB_FONTS} ${WEB_DIR}/library-page.js)
# The linker's map (which object and library each function came from) for web/size-report.
set_target_properties(quillaby PROPERTIES CXX_LINKER_LAUNCHER "${WEB_DIR}/link-with-map.sh;${CMAKE_BINARY_DIR}/index.map")

# The manifest and icons: PNGs made from the SVG with 8 bits a channel, and a maskable one with
# the icon inside the middle 70 % that every home screen's mask keeps.
set(WEB_ICONS ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
  ${CMAKE_BINARY_DIR}/icon-maskable-512.png)
add_custom_command(OUTPUT ${WEB_ICONS} ${CMAKE_BINARY_DIR}/icon.svg ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND convert -background none ${WEB_DIR}/icon.svg -resize 192x192 -depth 8 PNG32:${CMAKE_BINARY_DIR}/icon-192.png
  COMMAND convert -background none ${WEB_DIR}/icon.svg -resize 512x512 -depth 8 PNG32:${CMAKE_BINARY_DIR}/icon-512.png
  COMMAND convert -background none ${WEB_DIR}/icon.svg -resize 358x358 -background "#0b0d1a" -gravity center
    -extent 512x512 -depth 8 PNG24:${CMAKE_BINARY_DIR}/icon-maskable-512.png
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/icon.svg ${WEB_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}
  DEPENDS ${WEB_DIR}/icon.svg ${WEB_DIR}/manifest.webmanifest VERBATIM)
add_custom_target(web_page_files DEPENDS ${WEB_ICONS} ${CMAKE_BINARY_DIR}/manifest.webmanifest)
add_dependencies(quillaby web_page_files)

# The folder for a web host (site/): hashed names, the service worker, precompressed copies.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(TARGET quillaby POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${WEB_DIR}/finish-page.py ${CMAKE_BINARY_DIR}
  COMMENT "Writing the page folder site/" VERBATIM)
set_property(TARGET quillaby APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/finish-page.py ${WEB_DIR}/sw.js
  ${WEB_DIR}/screenshot-menu.jpg ${WEB_DIR}/screenshot-run.jpg)

# A debug page (WEB_BUILD_TYPE=Debug web/build-page.sh DIR) checks every call into JavaScript and
# names functions in stack traces.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_link_options(quillaby PRIVATE -sASSERTIONS=2 -sSTACK_OVERFLOW_CHECK=2 --profiling-funcs)
endif()
