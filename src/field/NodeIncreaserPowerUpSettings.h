#pragma once
// Designer settings of the numbered ball; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings of the ball template.
struct NodeIncreaserPowerUpSettings {
    float diameter = 0.8f;  // sprite and circle, world units
    float textSize = 0.42f; // line height of the number, world units
};
const eng::Schema<NodeIncreaserPowerUpSettings>& NodeIncreaserPowerUpSettingsSchema();
