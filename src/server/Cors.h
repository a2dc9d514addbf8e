#pragma once
// Which web pages may call the API from a browser: [http] allowed_origins, a space-separated list of
// origins ("http://127.0.0.1:8080 https://play.example.org"), empty by default so that no page of
// another origin can use a player's token. An allowed origin's requests get
// Access-Control-Allow-Origin, and its preflight (OPTIONS) is answered for the headers the game sends.
#include <string>
#include <string_view>
#include <vector>

namespace srv {

// "scheme://host[:port]" with scheme http or https, a host of letters, digits, '.', '-' (or an IPv6
// literal in brackets), a port 1 .. 65535, and no path: what a browser sends as Origin.
bool IsOrigin(std::string_view origin);
// True when every space-separated word of `list` is an origin (an empty list is one).
bool IsOriginList(std::string_view list);
std::vector<std::string> SplitOrigins(std::string_view list);

} // namespace srv
