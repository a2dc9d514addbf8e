#pragma once
// Assembles the game's scene from the designer settings: every manager, template and page,
// wired to each other. Each subsystem adds its objects in its own builder, in this order:
// the log console, flow and sound, the service handlers, snake and camera, field, interface,
// services.
#include <vector>

#include "app/SceneConfig.h"
#include "platform/engine/Prefab.h"
#include "platform/render/Sprite.h"

namespace eng {
class Scene;
class GameObject;
class Camera;
} // namespace eng

class GamePlayManager;
class GameData;
class SoundManager;
class GamePlayUI;
class SnakeManager;
class CameraScript;
class LeaderboardHandler;
class NativeShareHandler;
class Debugger;

// What the builders made so far, for the builders after them.
struct SceneRefs {
    eng::GameObject* cameraObject = nullptr;
    eng::Camera* camera = nullptr;
    GamePlayManager* gamePlayManager = nullptr;
    GameData* gameData = nullptr;
    SoundManager* soundManager = nullptr;
    GamePlayUI* gamePlayUI = nullptr;
    SnakeManager* snakeManager = nullptr;
    CameraScript* cameraScript = nullptr;
    eng::GameObject* background = nullptr; // the first background tile
    LeaderboardHandler* leaderboardHandler = nullptr;
    NativeShareHandler* shareHandler = nullptr;
    Debugger* debugger = nullptr; // window runs only
};

struct SceneBuild {
    eng::Scene& scene;
    const SceneConfig& config;
    SceneRefs refs;
};

void BuildGameScene(eng::Scene& scene, const SceneConfig& config);

// The subsystem builders (each in its own file under app/).
void BuildFlowObjects(SceneBuild& b);
// The art of what a run lays, which no object draws before the run starts: the field builder has
// it made ahead while the menu shows.
using RunArt = std::vector<eng::SpriteRef>;
// The magnet pickup's template (the field builder hands it to the generator); its art goes into
// `art` when given.
eng::PrefabRef MakeMagnetPrefab(const SceneConfig& config, RunArt* art = nullptr);
void BuildSnakeObjects(SceneBuild& b);
void BuildFieldObjects(SceneBuild& b);
// The pages, the HUD, the page switcher and the desktop controls; last, over everything else.
void BuildUiObjects(SceneBuild& b);
// The ad controller with its ad-network client, and the services facade; after the interface, so
// the client's full-screen page covers every other page.
void BuildServiceObjects(SceneBuild& b);
// The log console; first, so that it lists what every other object logs from its start.
void BuildDebugObjects(SceneBuild& b);
// The leaderboard, reminder and share handlers; before the interface, whose controls call them.
void BuildServiceHandlers(SceneBuild& b);
