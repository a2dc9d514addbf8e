#pragma once
// Every designer setting of the scene, loaded from config/scene.toml and validated by the schema
// of each settings struct. The game does not start on a bad file.
#include <string>
#include <vector>

#include "app/ServicesConfig.h"
#include "field/CameraScriptSettings.h"
#include "field/DiamondSettings.h"
#include "field/NodeIncreaserPowerUpSettings.h"
#include "field/PolygoneObstecalSettings.h"
#include "field/SpawnerSettings.h"
#include "flow/GameDataSettings.h"
#include "flow/GamePlayManagerSettings.h"
#include "powerups/BombEffectSettings.h"
#include "powerups/BombParticalSettings.h"
#include "powerups/BombSettings.h"
#include "powerups/GameKillerPowerUPSettings.h"
#include "powerups/MagnetEffectSettings.h"
#include "snake/SnakeManagerSettings.h"
#include "snake/SnakeSettings.h"
#include "ui/SnakeInShopSettings.h"

// Settings of the scene's own wiring (not of one behaviour).
struct SceneSettings {
    int progressBarSlots = 3;                 // HUD power-up bar slots; two effects may run at once
    float keyboardSlidePixelsPerSecond = 900; // arrow-key steering, as a finger moving this fast
};
const eng::Schema<SceneSettings>& SceneSettingsSchema();

struct AdSettings {
    int showAdAfterGamePlayCount = 2;
    int showRewardedAdAfterGamePlayCount = 3;
    bool IsTestMode = false; // the ad network's sample unit instead of the live one
};
const eng::Schema<AdSettings>& AdSettingsSchema();

struct SceneConfig {
    MagnetEffectSettings magnetEffect;
    SceneSettings scene;
    GamePlayManagerSettings gamePlayManager;
    GameDataSettings gameData;
    AdSettings ads;
    SnakeSettings snake;
    SnakeManagerSettings snakeManager;
    SnakeTemplateSettings snakeTemplates;
    CameraScriptSettings cameraScript;
    SpawnerSettings spawner;
    PolygoneObstecalSettings block;
    NodeIncreaserPowerUpSettings ball;
    DiamondSettings liquidPowerUp;
    BombSettings bomb;
    BombEffectSettings bombEffect;
    BombParticalSettings bombPartical;
    GameKillerPowerUPSettings gameKiller;
    SnakeInShopSettings shop;
    // Implementer configuration (config/services.toml).
    ServicesConfig services;
};

// Loads <dir>/scene.toml and <dir>/services.toml into out. False with one line per problem in errors.
bool LoadSceneConfig(const std::string& dir, SceneConfig& out, std::vector<std::string>& errors);
// The same from text (tests).
bool ParseSceneConfig(const std::string& text, const std::string& name, SceneConfig& out,
                      std::vector<std::string>& errors);
