#pragma once
// Designer settings of the run's shared numbers; config code includes this, not the behaviour's header.
#include "platform/config/Schema.h"

// Designer settings: the starting values of each run's generator ranges.
struct GameDataSettings {
    int minNumberOnBlock = 1;
    int maxNumberOnBlock = 6;
    int changeInMinNumberOnBlock = 1;
    int changeInMaxNumberOnBlock = 10;
    int ChangeAfterScreen = 4;
    int minNumberOnIncreaser = 1;
    int maxNumberOnIncreaser = 6;
    // Diamonds paid when a run ends, for each screen it reached after the first; 0 pays nothing.
    int diamondsPerScreen = 5;
};
const eng::Schema<GameDataSettings>& GameDataSettingsSchema();
