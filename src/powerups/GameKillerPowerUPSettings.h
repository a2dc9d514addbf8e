#pragma once
// Designer settings of the hazard; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the hazard template.
struct GameKillerPowerUPSettings {
    float secondForSpriteChange = 0.12f; // seconds of game time each frame stays on screen
    int currentSpriteIndex = 0;          // frame the animation starts from (modulo the frame count)
    float size = 1.3f;                   // sprite and collider, world units
};
const eng::Schema<GameKillerPowerUPSettings>& GameKillerPowerUPSettingsSchema();
