// Quillaby: the program. Parses the command line, builds the scene and runs it in a window or headless.
#include <cstdio>
#include <iostream>

#include "app/CommandLine.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    CommandLine cl;
    if (auto code = ParseCommandLine(argc, argv, cl)) return *code;
    return RunProgram(cl);
}
