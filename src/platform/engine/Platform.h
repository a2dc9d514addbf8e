#pragma once
// Small platform requests of the game.
#include <string>

namespace eng {

class Platform {
  public:
    // Opens a web address in the system's browser; headless runs only log it.
    static void OpenURL(const std::string& url);
    static const std::string& LastOpenedURL();
    // Hands freed heap memory back to the system (the end of a run absorbs the pause).
    static void ReclaimMemory();
    static int ReclaimCount();
    static void SetHeadless(bool headless);
};

} // namespace eng
