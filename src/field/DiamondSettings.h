#pragma once
// Designer settings of the liquid power-up pickup; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the pickup template.
struct DiamondSettings {
    float size = 1.0f; // sprite and trigger, world units
};
const eng::Schema<DiamondSettings>& DiamondSettingsSchema();
