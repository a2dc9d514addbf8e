#pragma once
// Tokens and their hashes. A token is 32 bytes from the kernel's random source, shown to its player
// once as 64 hex digits; the store keeps only its SHA-256.
#include <cstddef>
#include <string>
#include <string_view>

namespace srv {

// `count` random bytes as 2 * count lower-case hex digits. Throws std::runtime_error when the kernel
// gives none (never silently weaker).
std::string RandomHex(std::size_t count);
// SHA-256 of `data` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view data);
// Equal contents, in a time that depends only on the lengths.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

} // namespace srv
