// Quillaby: the program. Parses the command line, builds the scene and runs it in a window or headless.
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iostream>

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
    if (auto code = ParseCommandLine(argc, argv, cl)) return *code;
    return RunProgram(cl);
}
