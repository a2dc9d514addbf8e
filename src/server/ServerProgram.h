#pragma once
// quillaby-server's command line: serve (the default), or an operator's --ban, --remove-run, --stats.
// Exit codes: 0 done, 2 bad arguments or config, 1 anything else, each with a one-line reason.
namespace srv {

int RunServerProgram(int argc, char** argv);

} // namespace srv
