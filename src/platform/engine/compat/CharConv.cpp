#include "platform/engine/compat/CharConv.h"

#if !(defined(__cpp_lib_to_chars) || defined(__GLIBCXX__))
#include <cctype>
#include <cerrno>
#include <cmath>
#include <algorithm>
#include <cstring>

namespace eng::compat {

std::string ShortestDecimal(double v, bool isFloat) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    // The fewest significant digits that read back as the same value.
    char sci[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, v);
        const double back = std::strtod(sci, nullptr);
        if (isFloat ? float(back) == float(v) : back == v) break;
    }
    // sci is "[-]d.ddde[+-]xx": split into sign, digits and exponent.
    std::string s = sci;
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const auto e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits = s.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = int(digits.size());

    // Scientific as to_chars writes it: d[.ddd]e[+-]xx, at least two exponent digits.
    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    char exp[8];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;
    // Fixed: the same digits with the point moved, zeros filled in.
    std::string fixed;
    if (exponent >= n - 1) {
        fixed = digits + std::string(size_t(exponent - (n - 1)), '0');
    } else if (exponent >= 0) {
        fixed = digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    } else {
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    // to_chars picks the shorter form, fixed on a tie.
    const std::string& best = fixed.size() <= scientific.size() ? fixed : scientific;
    return negative ? "-" + best : best;
}

bool ParseWholeFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    // from_chars takes no leading space or '+', and no hexadecimal without being asked.
    const char c = text[0];
    if (c == '+' || std::isspace(static_cast<unsigned char>(c))) return false;
    const std::string copy(text);
    const size_t digits = copy[0] == '-' ? 1 : 0;
    if (copy.size() > digits + 1 && copy[digits] == '0' &&
        (copy[digits + 1] == 'x' || copy[digits + 1] == 'X'))
        return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

} // namespace eng::compat
#endif
