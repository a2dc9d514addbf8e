/*
 * Hands the command line to RunServerProgram and returns its result as the exit status.
 */
#include "server/ServerProgram.h"

int main(int argc, char** argv) { return srv::RunServerProgram(argc, argv); }
