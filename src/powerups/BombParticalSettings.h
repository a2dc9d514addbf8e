#pragma once
// Designer settings of the bomb's burst; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the burst template.
struct BombParticalSettings {
    float lifeTime = 0.6f; // seconds of game time
};
const eng::Schema<BombParticalSettings>& BombParticalSettingsSchema();
