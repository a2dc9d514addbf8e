#include <cstdio>

int main() {
    std::fprintf(stderr, "quillaby-server: not built yet\n");
    return 1;
}
