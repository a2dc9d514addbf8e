# The program under bad input, concurrency, kills and replays, run as a player's command line would.
set(QUILLABY_CLI_ENV "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
add_test(NAME cli_bad_input COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/bad_input.sh $<TARGET_FILE:quillaby>)
set_tests_properties(cli_bad_input PROPERTIES ENVIRONMENT "${QUILLABY_CLI_ENV}" TIMEOUT 300)
