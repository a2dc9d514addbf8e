#pragma once
// Designer settings of the magnet's attraction area; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the attraction-area template.
struct MagnetEffectSettings {
    float lifeTime = 6.0f;  // seconds of game time
    float areaWidth = 7.0f; // trigger box, world units
    float areaHeight = 5.0f;
};
const eng::Schema<MagnetEffectSettings>& MagnetEffectSettingsSchema();
