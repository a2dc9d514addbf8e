#pragma once
// The shortest text that reads back as the same float or double, as std::to_chars gives it, and
// the whole-text float parse of std::from_chars. Where the standard library lacks floating-point
// to_chars and from_chars (the browser toolchain's libc++), the same text is found by trying
// precisions until printf's digits read back exactly, and strtof parses what from_chars accepts.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace eng::compat {

#if defined(__cpp_lib_to_chars) || defined(__GLIBCXX__)
template <class F> std::string ShortestText(F v) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}
// True when all of text is one decimal float (std::from_chars, general format) and it is in range.
inline bool ParseWholeFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
#else
bool ParseWholeFloat(std::string_view text, float& out);
std::string ShortestDecimal(double v, bool isFloat);
template <class F> std::string ShortestText(F v) {
    static_assert(sizeof(F) == sizeof(float) || sizeof(F) == sizeof(double));
    return ShortestDecimal(double(v), sizeof(F) == sizeof(float));
}
#endif

} // namespace eng::compat
