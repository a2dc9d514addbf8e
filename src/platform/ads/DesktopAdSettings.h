#pragma once
// The desktop ad network's designer values (DesktopAdNetwork.h), apart from the network so that the
// config that reads them does not bring the network and the engine's objects with it.
#include <cstdint>

namespace eng {

struct DesktopAdSettings {
    float startSeconds = 0.5f;          // initialisation, on the worker thread
    float loadSeconds = 1.0f;           // from Load to its outcome
    float videoSeconds = 5.0f;          // how long a video plays; 0 skips the page altogether
    float fillRate = 1.0f;              // share of loads that get an ad (the rest: no fill)
    float loadFailureRate = 0.0f;       // share of loads that fail outright (a network error)
    float showFailureRate = 0.0f;       // share of shows that fail
    float closeBeforeRewardRate = 0.0f; // share of videos the viewer closes halfway, unrewarded
    // The order of a watched video's last two notifications: false, the reward then the close in
    // one frame; true, the close first and the reward two frames later (ad networks differ here).
    bool closedBeforeReward = false;
    uint32_t seed = 1; // of the draws above
    // Off, the worker does not sleep: the game's clock alone times the start, as it always does, but
    // a replay faster than play is not held for startSeconds of wall time.
    bool startWaitsWallTime = true;
};

} // namespace eng
