#pragma once
// Designer settings of the snake's head; config code includes this, not the behaviour's header.
#include <vector>

#include "platform/config/Schema.h"

// Designer settings.
struct SnakeSettings {
    // World units per second of sideways movement per pixel of finger movement per frame, the
    // pixels measured at the play area's reference width (Screen::kReferenceWidth, the width this
    // was tuned at): the same finger movement steers the same on every screen.
    float slidingSpeed = 1.0f;
    // Per second: how fast the head turns back upright; the body nodes' sideways follow rate.
    float followingSpeed = 15.0f;
    // x, y, z offset of the count text from the head, world units; applied once at start.
    std::vector<float> textGap{0.0f, 0.75f, 0.0f};
};
const eng::Schema<SnakeSettings>& SnakeSettingsSchema();
