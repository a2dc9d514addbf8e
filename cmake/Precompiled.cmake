# Precompiled headers: the standard library and test-framework headers nearly every file of a target
# includes, parsed once per target rather than once per file. Only headers that never change here go
# in, so editing an engine or game header never rebuilds a precompiled header, and no file relies on
# one: each still includes what it uses, which a build with QUILLABY_PCH=OFF keeps checked.
option(QUILLABY_PCH "Precompile the standard and test-framework headers" ON)
if(NOT QUILLABY_PCH OR EMSCRIPTEN)
  return()
endif()

set(QB_PCH_STD <algorithm> <array> <cmath> <coroutine> <cstdint> <functional> <memory> <optional>
  <string> <string_view> <tuple> <typeindex> <unordered_map> <utility> <variant> <vector>)
foreach(t qb_engine qb_game qb_app)
  target_precompile_headers(${t} PRIVATE ${QB_PCH_STD})
endforeach()
if(TARGET quillaby_tests)
  target_precompile_headers(quillaby_tests PRIVATE ${QB_PCH_STD} <gtest/gtest.h> <chrono> <deque>
    <filesystem> <map> <mutex> <random> <set> <sstream> <thread>)
endif()

# GCC 12 misreads the library's own string concatenation through a precompiled header as an
# out-of-bounds copy (-Warray-bounds in char_traits.h, silent without one): these files compile
# without it rather than the warning being turned off everywhere.
set_source_files_properties(src/platform/config/Schema.cpp src/app/Assets.cpp
  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
