# The PostgreSQL store's own needs, and the server's tests run a second time against a throwaway
# PostgreSQL cluster (tests/server/pg-cluster.sh makes it, runs them, removes it).
# The store parses connection strings with libpq itself, beside libpqxx.
pkg_check_modules(PQ REQUIRED IMPORTED_TARGET libpq)
target_link_libraries(qb_server PRIVATE PkgConfig::PQ)

if(QUILLABY_TESTS AND TARGET quillaby_server_tests)
  # The cluster script itself: exit status, Unix socket only, clean-up on every way of ending.
  add_test(NAME server_pg_cluster COMMAND bash ${CMAKE_SOURCE_DIR}/tests/server/pg_cluster_test.sh)
  # Every server test parameterised by store, on its PostgreSQL side (the SQLite side runs in the
  # discovered tests). fsync is off: the tests check behaviour, not durability against power loss.
  add_test(NAME server_tests_postgres
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/server/pg-cluster.sh $<TARGET_FILE:quillaby_server_tests>
      --gtest_filter=*postgres*:*Postgres*)
  set_tests_properties(server_pg_cluster server_tests_postgres PROPERTIES
    ENVIRONMENT "QB_PG_OPTIONS=-c fsync=off" TIMEOUT 300)
endif()

# The load benchmark in miniature, so it keeps working: a few thousand players, two seconds of load
# on loopback against the real server, once per store.
if(QUILLABY_TESTS AND TARGET quillaby-loadgen)
  add_test(NAME server_load_smoke COMMAND bash ${CMAKE_SOURCE_DIR}/bench/server/run-load.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(server_load_smoke PROPERTIES
    ENVIRONMENT "PLAYERS=3000;LOAD_SECONDS=2;WRITERS=4;READERS=4;PG_OPTIONS=-c fsync=off" TIMEOUT 300)
endif()
