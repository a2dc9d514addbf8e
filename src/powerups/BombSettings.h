#pragma once
// Designer settings of the bomb pickup; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the pickup template.
struct BombSettings {
    float size = 1.0f; // sprite and trigger, world units
};
const eng::Schema<BombSettings>& BombSettingsSchema();
