#pragma once
// Designer settings of the bomb's blast area; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the blast-area template.
struct BombEffectSettings {
    float lifeTime = 3.0f;   // seconds of game time
    bool isFirstBomb = true; // while true every blasted block plays the blast sound
    float areaWidth = 3.2f;  // trigger box, world units
    float areaHeight = 1.6f;
};
const eng::Schema<BombEffectSettings>& BombEffectSettingsSchema();
