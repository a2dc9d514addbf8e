#pragma once
// Ids issued by the game-services console. Their values are configuration ([GameServices] in
// config/services.toml), put here once before the scene is built.
#include <string>

class GPGSIds {
  public:
    // The best-score leaderboard. The console's own spelling, double underscore and all.
    static std::string leaderboard_high_score__quillaby; // NOLINT(bugprone-reserved-identifier)
};
