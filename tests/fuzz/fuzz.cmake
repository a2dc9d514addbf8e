# libFuzzer targets (clang only): the config loader, opening a damaged settings store, the
# leaderboard server's request handling and verifying a run recording. The whole game is built with
# coverage for the fuzzer and the address and undefined-behaviour sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUILLABY_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ (make fuzz)")
endif()
foreach(target config store recording)
  string(SUBSTRING ${target} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${target} 1 -1 rest)
  add_executable(fuzz_${target} ${CMAKE_SOURCE_DIR}/tests/fuzz/${first}${rest}Fuzz.cpp)
  target_link_libraries(fuzz_${target} PRIVATE qb_app)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
endforeach()
if(TARGET qb_server)
  add_executable(fuzz_server ${CMAKE_SOURCE_DIR}/tests/fuzz/ServerFuzz.cpp)
  target_link_libraries(fuzz_server PRIVATE qb_server)
  target_link_options(fuzz_server PRIVATE -fsanitize=fuzzer)
endif()
