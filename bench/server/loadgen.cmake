# The load generator (build/quillaby-loadgen) and its driver script bench/server/run-load.sh.
add_executable(quillaby-loadgen bench/server/loadgen/LoadGen.cpp)
target_link_libraries(quillaby-loadgen PRIVATE qb_server OpenSSL::Crypto Threads::Threads)
set_target_properties(quillaby-loadgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
