# The browser build's libraries, under the same target names as Debian's packages give the desktop
# build, so the rest of the build is the same for both. QUILLABY_WEB_LIBS is the folder that
# web/build-libs.sh prints (include/ and lib/ of the libraries built from their release sources).
#
# Every library is linked by its path: a plain -lSDL2_mixer makes emscripten fetch its own port.
if(NOT QUILLABY_WEB_LIBS OR NOT EXISTS ${QUILLABY_WEB_LIBS}/.complete)
  message(FATAL_ERROR "QUILLABY_WEB_LIBS must name a folder made by web/build-libs.sh (make web does this)")
endif()
set(WEB_INC ${QUILLABY_WEB_LIBS}/include)
set(WEB_LIB ${QUILLABY_WEB_LIBS}/lib)

function(qb_web_library target lib)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${WEB_LIB}/${lib}
    INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

qb_web_library(SDL2::SDL2 libSDL2.a ${WEB_INC}/SDL2 ${WEB_INC})
qb_web_library(qb_web_freetype libfreetype.a ${WEB_INC}/freetype2)
qb_web_library(SDL2_image::SDL2_image libSDL2_image.a ${WEB_INC}/SDL2)
qb_web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a ${WEB_INC}/SDL2)
set_property(TARGET SDL2_ttf::SDL2_ttf PROPERTY INTERFACE_LINK_LIBRARIES qb_web_freetype)
qb_web_library(SDL2_mixer::SDL2_mixer libSDL2_mixer.a ${WEB_INC}/SDL2)
qb_web_library(box2d::box2d libbox2d.a ${WEB_INC})
qb_web_library(SQLite::SQLite3 libsqlite3.a ${WEB_INC})
# ImGui's SDL and SDL_Renderer back ends are inside the same library here.
qb_web_library(PkgConfig::IMGUI libimgui.a ${WEB_INC}/imgui)
add_library(imgui_sdl INTERFACE)
target_link_libraries(imgui_sdl INTERFACE PkgConfig::IMGUI SDL2::SDL2)

# Header-only libraries come from Debian's packages as they are. Only their own folders are put on
# the include path: all of /usr/include would put glibc's headers in front of emscripten's.
set(WEB_HOST_INC ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${WEB_HOST_INC})
foreach(d toml++ CLI nlohmann)
  if(NOT EXISTS /usr/include/${d})
    message(FATAL_ERROR "/usr/include/${d} is missing: install libtomlplusplus-dev, libcli11-dev and nlohmann-json3-dev (make deps)")
  endif()
  file(CREATE_LINK /usr/include/${d} ${WEB_HOST_INC}/${d} SYMBOLIC)
endforeach()
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED GLOBAL)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${WEB_HOST_INC})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${WEB_HOST_INC})
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${WEB_HOST_INC})
# No threads in the page.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
