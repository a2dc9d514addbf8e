#pragma once
// Hands freed heap memory back to the system where the allocator can (glibc's malloc_trim). The
// browser's heap only grows, so there it does nothing.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng::compat {

inline void TrimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace eng::compat
