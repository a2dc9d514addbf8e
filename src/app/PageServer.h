#pragma once
// The browser page may name the leaderboard server in its address (index.html?server=http://HOST:PORT)
// so that one built page plays against any server. Checked like the config's serverUrl.
#include <string>

// Replaces serverUrl with the page's choice when it names a good one; a bad one is refused with one
// line and serverUrl is kept. Does nothing outside the browser.
void ApplyPageServer(std::string& serverUrl);
