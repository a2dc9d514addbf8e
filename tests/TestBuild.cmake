# The test files' own code is compiled with light optimisation (-Og): it is compiled far more often
# than it runs, and most of its time is in the game and engine it links, which keep the build
# type's flags, so the tests still run the code the game ships.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  target_compile_options(quillaby_tests PRIVATE -Og)
endif()
