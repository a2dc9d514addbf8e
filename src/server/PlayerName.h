#pragma once
// Player names: after trimming white space at both ends, 1 to 16 characters, each a Unicode letter or
// digit (as the C.UTF-8 locale classes them), a space, '-' or '_'. Not unique.
#include <optional>
#include <string>
#include <string_view>

namespace srv {

// The trimmed name, or none with `error` set to what is wrong ("name must be 1 to 16 characters").
std::optional<std::string> CheckPlayerName(std::string_view raw, std::string& error);
// False when the system has no C.UTF-8 locale: names are then limited to ASCII letters and digits.
bool UnicodeNamesAvailable();

} // namespace srv
