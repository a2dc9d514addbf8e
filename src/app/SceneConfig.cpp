#include "app/SceneConfig.h"

#include <set>

#include "platform/config/ConfigFile.h"

const eng::Schema<SceneSettings>& SceneSettingsSchema() {
    using S = SceneSettings;
    static const auto schema = [] {
        eng::Schema<S> s("Scene");
        s.Int("progressBarSlots", &S::progressBarSlots, 2, 8)
            .Float("keyboardSlidePixelsPerSecond", &S::keyboardSlidePixelsPerSecond, 0.0f, 20000.0f);
        return s;
    }();
    return schema;
}

const eng::Schema<AdSettings>& AdSettingsSchema() {
    using S = AdSettings;
    static const auto schema = [] {
        eng::Schema<S> s("GoogleAdMobController");
        // Both divide the play counter.
        s.Int("showAdAfterGamePlayCount", &S::showAdAfterGamePlayCount, 1, 1000)
            .Int("showRewardedAdAfterGamePlayCount", &S::showRewardedAdAfterGamePlayCount, 1, 1000)
            .Bool("IsTestMode", &S::IsTestMode);
        return s;
    }();
    return schema;
}

namespace {
bool LoadAll(const eng::ConfigFile& file, SceneConfig& out, std::vector<std::string>& errors) {
    bool ok = true;
    ok &= SceneSettingsSchema().Load(file, out.scene, errors);
    ok &= GamePlayManagerSettingsSchema().Load(file, out.gamePlayManager, errors);
    ok &= GameDataSettingsSchema().Load(file, out.gameData, errors);
    ok &= MagnetEffectSettingsSchema().Load(file, out.magnetEffect, errors);
    ok &= AdSettingsSchema().Load(file, out.ads, errors);
    ok &= SnakeSettingsSchema().Load(file, out.snake, errors);
    ok &= SnakeManagerSettingsSchema().Load(file, out.snakeManager, errors);
    ok &= SnakeTemplateSettingsSchema().Load(file, out.snakeTemplates, errors);
    ok &= CameraScriptSettingsSchema().Load(file, out.cameraScript, errors);
    ok &= SpawnerSettingsSchema().Load(file, out.spawner, errors);
    ok &= PolygoneObstecalSettingsSchema().Load(file, out.block, errors);
    ok &= NodeIncreaserPowerUpSettingsSchema().Load(file, out.ball, errors);
    ok &= DiamondSettingsSchema().Load(file, out.liquidPowerUp, errors);
    ok &= BombSettingsSchema().Load(file, out.bomb, errors);
    ok &= BombEffectSettingsSchema().Load(file, out.bombEffect, errors);
    ok &= BombParticalSettingsSchema().Load(file, out.bombPartical, errors);
    ok &= GameKillerPowerUPSettingsSchema().Load(file, out.gameKiller, errors);
    ok &= SnakeInShopSettingsSchema().Load(file, out.shop, errors);
    ok = ok && CheckColorCodesCoverBlocks(file, out.block, out.gameData, errors);
    return ok;
}
} // namespace

bool LoadSceneConfig(const std::string& dir, SceneConfig& out, std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Load(dir + "/scene.toml", errors);
    if (!file) return false;
    bool ok = LoadAll(*file, out, errors);
    ok &= LoadServicesConfig(dir, out.services, errors);
    return ok;
}

bool ParseSceneConfig(const std::string& text, const std::string& name, SceneConfig& out,
                      std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Parse(text, name, errors);
    if (!file) return false;
    return LoadAll(*file, out, errors);
}
