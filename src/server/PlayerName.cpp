/*
 * Turns raw bytes into a player name or an error text. The bytes are decoded strictly to code
 * points, white space is trimmed by moving two indexes, and length and characters are checked on
 * what is left. The result is then cut out of the raw bytes, so nothing is encoded again. Both
 * character tests share one locale handle, made on first use.
 */
#include "server/PlayerName.h"

#include <locale.h>
#include <wctype.h>

#include <vector>

namespace srv {
namespace {

constexpr size_t kMaxCharacters = 16;

locale_t Utf8Locale() {
    // Made once and kept for the life of the process. A null handle leaves both tests with their
    // ASCII rules alone.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool Decode(std::string_view text, std::vector<char32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut short by the end fails
        // here before it is read.
        if (extra > 0 && i + size_t(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return true;
}

bool IsSpace(char32_t c) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
    locale_t l = Utf8Locale();
    return l && c > 0x7F && iswspace_l(wint_t(c), l);
}

bool Allowed(char32_t c) {
    if (c == ' ' || c == '-' || c == '_') return true;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    locale_t l = Utf8Locale();
    return l && c > 0x7F && iswalnum_l(wint_t(c), l);
}

} // namespace

bool UnicodeNamesAvailable() { return Utf8Locale() != locale_t(nullptr); }

std::optional<std::string> CheckPlayerName(std::string_view raw, std::string& error) {
    std::vector<char32_t> cps;
    if (!Decode(raw, cps)) {
        error = "name must be UTF-8 text";
        return std::nullopt;
    }
    size_t first = 0, last = cps.size();
    while (first < last && IsSpace(cps[first])) ++first;
    while (last > first && IsSpace(cps[last - 1])) --last;
    // White space alone ends with first == last and is refused. The limit counts code points, so
    // 16 two-byte letters (32 bytes) pass.
    if (last - first < 1 || last - first > kMaxCharacters) {
        error = "name must be 1 to 16 characters";
        return std::nullopt;
    }
    for (size_t i = first; i < last; ++i) {
        if (!Allowed(cps[i])) {
            error = "name may hold only letters, digits, spaces, '-' and '_'";
            return std::nullopt;
        }
    }
    // Re-encode the kept characters: the input was valid UTF-8, so this is its trimmed middle.
    size_t from = 0, to = raw.size(), index = 0;
    // Only lead bytes advance index. For " é " (4 bytes) first is 1 and last is 2, which keeps
    // bytes 1 to 3. Without trailing space no lead byte has index last, and `to` stays at the end.
    for (size_t i = 0; i < raw.size() && index <= last; ++i) {
        if ((static_cast<unsigned char>(raw[i]) & 0xC0) == 0x80) continue;
        if (index == first) from = i;
        if (index == last) {
            to = i;
            break;
        }
        ++index;
    }
    return std::string(raw.substr(from, to - from));
}

} // namespace srv
