// Quillaby: the program. Parses the command line, builds the scene and runs it in a window or headless.
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iostream>
#include <string>

#include "app/CommandLine.h"
#include "app/Program.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Textures and sound buffers are megabytes each and come and go (caches, zooms, pages): from
    // 1 MB up they are mapped and given back when freed. Left to itself glibc raises this threshold
    // after the first such free, and the heap then keeps every later one resident.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    CommandLine cl;
#ifdef __EMSCRIPTEN__
    // A page has no command line (nor its parser): it plays in its browser-backed data folder
    // (web/pre.js) with the configuration its data bundle holds.
    (void)argc;
    (void)argv;
    cl.dataDir = "/data";
    cl.configDir = std::string(QUILLABY_SOURCE_DIR) + "/config";
#else
    if (auto code = ParseCommandLine(argc, argv, cl)) return *code;
#endif
    return RunProgram(cl);
}
