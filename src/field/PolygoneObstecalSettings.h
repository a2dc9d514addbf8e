#pragma once
// Designer settings of the numbered block and their checks; config code includes this, not the behaviour's.
#include <string>
#include <vector>

#include "platform/config/Schema.h"
#include "platform/engine/Color.h"

struct GameDataSettings;

// Designer settings of the block template.
struct PolygoneObstecalSettings {
    // Block colour per number band; index = number / numberGapForColor. Must cover the largest
    // number the generator can make (checked with the scene's other settings).
    std::vector<eng::Color> colorCodes{{0.16f, 0.62f, 0.36f, 1}, {0.09f, 0.54f, 0.68f, 1},
                                       {0.23f, 0.36f, 0.85f, 1}, {0.48f, 0.17f, 0.75f, 1},
                                       {0.76f, 0.09f, 0.36f, 1}, {0.91f, 0.44f, 0.0f, 1},
                                       {0.84f, 0.16f, 0.16f, 1}, {0.62f, 0.01f, 0.03f, 1}};
    int numberGapForColor = 3; // width of one number band
    float width = 1.8f;        // sprite and collider, world units
    float height = 1.55f;
    float textSize = 0.8f; // line height of the number, world units
};
const eng::Schema<PolygoneObstecalSettings>& PolygoneObstecalSettingsSchema();
// The largest number the generator can write on a block over a run with these ranges: one below
// the raised ceiling, and at least the 3 of the first screen's full rows.
int LargestBlockNumber(const GameDataSettings& data);
// colorCodes must hold a colour for the band of LargestBlockNumber; false with one error line
// naming the file, line and key otherwise.
bool CheckColorCodesCoverBlocks(const eng::ConfigFile& file, const PolygoneObstecalSettings& block,
                                const GameDataSettings& data, std::vector<std::string>& errors);
