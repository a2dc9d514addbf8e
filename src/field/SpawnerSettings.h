#pragma once
// Designer settings of the field generator and their check; config code includes this, not the behaviour's.
#include <string>
#include <vector>

#include "platform/config/Schema.h"

// The standard slot table: a 9 x 16 tile with ten rows 1.6 apart, 4 places (staggered) and 5 in
// turn, after the three unused slots.
std::vector<float> DefaultPositionArray();

// Designer settings.
struct SpawnerSettings {
    int toatlColoumn = 5;               // places in an odd row; even rows have one fewer
    float blinkObjToSpawnScreen = 3.5f; // first screen (compared as a float) with hidden blocks
    // The slot table of one tile as x, y pairs relative to the tile's centre, world units, in
    // walking order (key positionArray). Slots 0-2 are never used (the cursor restarts at 3 on
    // every tile).
    std::vector<float> positionArrayPairs = DefaultPositionArray();
    // The power-up schedule, one column per field and one entry per kind, in queue order.
    // powerUpsObjType holds ObjType values 2-5.
    std::vector<int> powerUpsObjType;
    std::vector<int> powerUpsStartingSpawningScreen;
    std::vector<int> powerUpsMinRaw, powerUpsMaxRaw;
    std::vector<int> powerUpsMinScreen, powerUpsMaxScreen;
};
const eng::Schema<SpawnerSettings>& SpawnerSettingsSchema();
struct CameraScriptSettings;
// Every slot of positionArray must lie on the tile (backgroundWidth x backgroundHeight around its
// centre): a slot far off it makes the generator lay rows the snake never reaches, frame after frame.
// False with one error line naming the file, line, entry and the allowed range otherwise.
bool CheckSlotsInsideTile(const eng::ConfigFile& file, const SpawnerSettings& spawner,
                          const CameraScriptSettings& camera, std::vector<std::string>& errors);
