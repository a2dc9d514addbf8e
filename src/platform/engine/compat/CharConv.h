#pragma once
// The shortest text that reads back as the same float or double, as std::to_chars gives it.
// Where the standard library lacks floating-point to_chars (the browser toolchain's libc++), the
// same text is found by trying precisions until printf's digits read back exactly.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng::compat {

#if defined(__cpp_lib_to_chars) || defined(__GLIBCXX__)
template <class F> std::string ShortestText(F v) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}
#else
std::string ShortestDecimal(double v, bool isFloat);
template <class F> std::string ShortestText(F v) {
    static_assert(sizeof(F) == sizeof(float) || sizeof(F) == sizeof(double));
    return ShortestDecimal(double(v), sizeof(F) == sizeof(float));
}
#endif

} // namespace eng::compat
