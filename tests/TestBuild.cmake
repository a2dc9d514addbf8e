# The test files' own code is compiled with light optimisation (-Og): it is compiled far more often
# than it runs, and most of its time is in the game and engine it links, which keep the build
# type's flags, so the tests still run the code the game ships. Their debug information is line
# tables only (-g1): a failing test's backtrace still names file and line, at a fraction of the
# compile time of full variable and type information (a Debug build keeps them).
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  target_compile_options(quillaby_tests PRIVATE -Og)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  target_compile_options(quillaby_tests PRIVATE -g1)
endif()
