# The leaderboard server: library qb_server (src/server but main.cpp), the program quillaby-server, its
# tests (quillaby_server_tests, from tests/server) and its rank benchmark (bench/server).
#
# HTTP is Boost.Beast's parser over plain sockets, each connection served on a thread of a fixed pool
# (no thread is made per connection, and the store calls under a request block anyway, so an
# asynchronous stack would only move the waiting elsewhere). Beast bounds a request's head and body
# before anything is kept; Debian's cpp-httplib 0.11, tried first, keeps header fields without any
# bound (one connection grew the server by 700 MB in four seconds), and its compiled library fixes a
# listen queue of 5. cpp-httplib's client stays for the tests and the load generator.
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)

file(GLOB SERVER_SOURCES CONFIGURE_DEPENDS src/server/*.cpp)
list(FILTER SERVER_SOURCES EXCLUDE REGEX ".*/src/server/main\\.cpp$")
file(MAKE_DIRECTORY ${QB_INCLUDE}/server)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/server ${QB_INCLUDE}/server/server SYMBOLIC)
add_library(qb_server STATIC ${SERVER_SOURCES})
target_include_directories(qb_server PUBLIC ${QB_INCLUDE}/server)
target_link_libraries(qb_server
  PUBLIC qb_engine nlohmann_json::nlohmann_json PkgConfig::HTTPLIB
  # The game itself, headless, to replay the runs it verifies.
  qb_app
  PRIVATE Boost::headers SQLite::SQLite3 PkgConfig::PQXX OpenSSL::Crypto CLI11::CLI11 Threads::Threads)

add_executable(quillaby-server src/server/main.cpp)
target_link_libraries(quillaby-server PRIVATE qb_server CLI11::CLI11)
set_target_properties(quillaby-server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_definitions(qb_server PRIVATE QUILLABY_VERSION="${PROJECT_VERSION}")

if(QUILLABY_TESTS)
  file(GLOB SERVER_TEST_SOURCES CONFIGURE_DEPENDS tests/server/*.cpp)
  if(SERVER_TEST_SOURCES)
    add_executable(quillaby_server_tests ${SERVER_TEST_SOURCES})
    # The online client's tests look inside the engine, as the game's tests do.
    target_include_directories(quillaby_server_tests PRIVATE tests src)
    target_link_libraries(quillaby_server_tests PRIVATE qb_server GTest::gtest_main SQLite::SQLite3 PkgConfig::PQXX)
    # The tests start the real program.
    add_dependencies(quillaby_server_tests quillaby-server)
    target_compile_definitions(quillaby_server_tests PRIVATE
      QB_SERVER_PROGRAM="$<TARGET_FILE:quillaby-server>" QB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QUILLABY_PROGRAM="$<TARGET_FILE:quillaby>")
    # The verification tests record runs with the game itself.
    add_dependencies(quillaby_server_tests quillaby)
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
