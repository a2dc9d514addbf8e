/*
 * Parses browser origins by hand over string views, accepting only the plain scheme, host and port
 * form. SplitOrigins cuts a list into words without judging them; IsOriginList puts each word
 * through IsOrigin and stops at the first that fails.
 */
#include "server/Cors.h"

#include <cctype>

namespace srv {

bool IsOrigin(std::string_view origin) {
    std::string_view rest;
    if (origin.substr(0, 7) == "http://")
        rest = origin.substr(7);
    else if (origin.substr(0, 8) == "https://")
        rest = origin.substr(8);
    else
        return false;
    std::string_view host = rest, port;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        // Something must stand between the brackets: "[]" has close == 1 and fails.
        if (close == std::string_view::npos || close < 2) return false;
        for (char c : rest.substr(1, close - 1))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        host = rest.substr(0, close + 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            if (port.empty()) return false;
        }
    } else {
        const size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty() || host.size() > 253) return false;
        for (char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    }
    if (!port.empty()) {
        // Five digits keep p at 99999 or less, so it cannot overflow before the range check.
        if (port.size() > 5) return false;
        int p = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return false;
    }
    return true;
}

std::vector<std::string> SplitOrigins(std::string_view list) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') ++i;
        size_t j = i;
        while (j < list.size() && list[j] != ' ') ++j;
        // Leading, trailing and repeated spaces add no empty word.
        if (j > i) out.emplace_back(list.substr(i, j - i));
        i = j;
    }
    return out;
}

bool IsOriginList(std::string_view list) {
    for (const std::string& o : SplitOrigins(list))
        if (!IsOrigin(o)) return false;
    return true;
}

} // namespace srv
