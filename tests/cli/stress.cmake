# The program under bad input, concurrency, kills and replays, run as a player's command line would.
set(QUILLABY_CLI_ENV "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
add_test(NAME cli_bad_input COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/bad_input.sh $<TARGET_FILE:quillaby>)
set_tests_properties(cli_bad_input PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 300)
set(QUILLABY_KILLS 100 CACHE STRING "SIGKILLs of the kill test")
# A sanitized build runs the concurrency tests at a fraction of their counts: it looks for memory
# faults, which its soak meets at length, and a sanitized game is many times slower, so the full counts
# took over ten minutes on a 2-core machine. The plain build keeps the counts that hunt races.
if(QUILLABY_SANITIZE)
  set(QUILLABY_TWO_GAMES_TRIALS 2)
  set(QUILLABY_MANY_GAMES_RUNS 8)
else()
  set(QUILLABY_TWO_GAMES_TRIALS 10)
  set(QUILLABY_MANY_GAMES_RUNS 30)
endif()
add_test(NAME cli_two_games
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/two_games.sh $<TARGET_FILE:quillaby> ${QUILLABY_TWO_GAMES_TRIALS})
add_test(NAME cli_kill COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/kill.sh $<TARGET_FILE:quillaby> ${QUILLABY_KILLS})
set_tests_properties(cli_two_games cli_kill PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 900)
add_test(NAME cli_replay COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/replay.sh $<TARGET_FILE:quillaby>)
set_tests_properties(cli_replay PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 300)
add_test(NAME cli_window_rates COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/window_rates.sh $<TARGET_FILE:quillaby>)
# Four windows play in real time at once: a 2-core machine running other tests beside them takes 90 s.
set_tests_properties(cli_window_rates PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 300)
# The same with the game on a real quillaby-server: no queued run lost or doubled.
add_test(NAME cli_kill_online
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/kill_online.sh $<TARGET_FILE:quillaby> $<TARGET_FILE:quillaby-server> 30)
set_tests_properties(cli_kill_online PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 300)
add_test(NAME cli_many_games COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/many_games.sh $<TARGET_FILE:quillaby> ${QUILLABY_MANY_GAMES_RUNS})
set_tests_properties(cli_many_games PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 600)
