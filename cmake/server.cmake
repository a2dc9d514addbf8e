# The leaderboard server: library qb_server (src/server but main.cpp), the program quillaby-server, its
# tests (quillaby_server_tests, from tests/server) and its rank benchmark (bench/server).
#
# HTTP is cpp-httplib: each connection is served on a thread of a fixed pool (no thread is made per
# connection), and the store calls under it block anyway (SQLite's writer, libpq), so an asynchronous
# stack would only move the waiting elsewhere. Request parsing, timeouts and the body cap are the
# library's; the server adds the listen backlog, the connection cap (a bounded pool whose accept
# waits when it is full, leaving further connections in the kernel's queue) and the rate limits.
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)

file(GLOB SERVER_SOURCES CONFIGURE_DEPENDS src/server/*.cpp)
list(FILTER SERVER_SOURCES EXCLUDE REGEX ".*/src/server/main\\.cpp$")
file(MAKE_DIRECTORY ${QB_INCLUDE}/server)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/server ${QB_INCLUDE}/server/server SYMBOLIC)
add_library(qb_server STATIC ${SERVER_SOURCES})
target_include_directories(qb_server PUBLIC ${QB_INCLUDE}/server)
target_link_libraries(qb_server
  PUBLIC qb_engine PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
  PRIVATE SQLite::SQLite3 PkgConfig::PQXX OpenSSL::Crypto CLI11::CLI11 Threads::Threads)

add_executable(quillaby-server src/server/main.cpp)
target_link_libraries(quillaby-server PRIVATE qb_server CLI11::CLI11)
set_target_properties(quillaby-server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_definitions(qb_server PRIVATE QUILLABY_VERSION="${PROJECT_VERSION}")

if(QUILLABY_TESTS)
  file(GLOB SERVER_TEST_SOURCES CONFIGURE_DEPENDS tests/server/*.cpp)
  if(SERVER_TEST_SOURCES)
    add_executable(quillaby_server_tests ${SERVER_TEST_SOURCES})
    target_include_directories(quillaby_server_tests PRIVATE tests)
    target_link_libraries(quillaby_server_tests PRIVATE qb_server GTest::gtest_main SQLite::SQLite3 PkgConfig::PQXX)
    # The tests start the real program.
    add_dependencies(quillaby_server_tests quillaby-server)
    target_compile_definitions(quillaby_server_tests PRIVATE
      QB_SERVER_PROGRAM="$<TARGET_FILE:quillaby-server>" QB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(quillaby_server_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES)
  endif()
endif()

if(QUILLABY_BENCH)
  file(GLOB SERVER_BENCH_SOURCES CONFIGURE_DEPENDS bench/server/*.cpp)
  if(SERVER_BENCH_SOURCES)
    add_executable(quillaby_server_bench ${SERVER_BENCH_SOURCES})
    target_link_libraries(quillaby_server_bench PRIVATE qb_server benchmark::benchmark)
  endif()
  include(bench/server/loadgen.cmake)
endif()

include(tests/server/pg.cmake)
