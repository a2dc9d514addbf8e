/*
 * Fills a SceneConfig from config text, one schema per settings struct. LoadSceneConfig reads
 * scene.toml and the services file from a folder; ParseSceneConfig takes scene text directly and
 * leaves out.services as it was. Both go through LoadAll, which loads each table and then checks
 * values that depend on each other across tables. After false, out may be partly filled and must
 * not be used.
 */
#include "app/SceneConfig.h"

#include <set>

#include "platform/config/ConfigFile.h"

const eng::Schema<SceneSettings>& SceneSettingsSchema() {
    using S = SceneSettings;
    // Built on the first call and kept for the whole program, so the returned reference stays
    // valid.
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
    eng::TableLoader load(file, errors);
    load(SceneSettingsSchema(), out.scene);
    load(GamePlayManagerSettingsSchema(), out.gamePlayManager);
    load(GameDataSettingsSchema(), out.gameData);
    load(MagnetEffectSettingsSchema(), out.magnetEffect);
    load(AdSettingsSchema(), out.ads);
    load(SnakeSettingsSchema(), out.snake);
    load(SnakeManagerSettingsSchema(), out.snakeManager);
    load(SnakeTemplateSettingsSchema(), out.snakeTemplates);
    load(CameraScriptSettingsSchema(), out.cameraScript);
    load(SpawnerSettingsSchema(), out.spawner);
    load(PolygoneObstecalSettingsSchema(), out.block);
    load(NodeIncreaserPowerUpSettingsSchema(), out.ball);
    load(DiamondSettingsSchema(), out.liquidPowerUp);
    load(BombSettingsSchema(), out.bomb);
    load(BombEffectSettingsSchema(), out.bombEffect);
    load(BombParticalSettingsSchema(), out.bombPartical);
    load(GameKillerPowerUPSettingsSchema(), out.gameKiller);
    load(SnakeInShopSettingsSchema(), out.shop);
    bool ok = load.Finish();
    // The cross-table checks run only if loading succeeded, since they compare values from several
    // structs. The second also waits for the first, so one call reports problems from at most one
    // of them.
    ok = ok && CheckColorCodesCoverBlocks(file, out.block, out.gameData, errors);
    ok = ok && CheckSlotsInsideTile(file, out.spawner, out.cameraScript, errors);
    return ok;
}
} // namespace

bool LoadSceneConfig(const std::string& dir, SceneConfig& out, std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Load(dir + "/scene.toml", errors);
    if (!file) return false;
    bool ok = LoadAll(*file, out, errors);
    // Unlike &&, this always makes the call, so problems in the services file are reported
    // together with those of a bad scene table. An unreadable scene file has already returned
    // above.
    ok &= LoadServicesConfig(dir, out.services, errors);
    return ok;
}

bool ParseSceneConfig(const std::string& text, const std::string& name, SceneConfig& out,
                      std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Parse(text, name, errors);
    if (!file) return false;
    return LoadAll(*file, out, errors);
}
