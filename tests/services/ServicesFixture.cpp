/*
 * Restarts the game within a test: a new engine on the same data folder, with the clock set before
 * anything starts.
 */
#include "services/ServicesFixture.h"

#include "field/Spawner.h"
#include "platform/loop/Engine.h"

void ServicesFixture::Relaunch(int64_t atUtcSeconds, bool screens) {
    engine.reset();
    logLines.clear();
    SetClock(atUtcSeconds);
    eng::EngineConfig ec;
    ec.headless = true;
    ec.render = renderFrames;
    ec.dataDir = dataDir;
    engine = std::make_unique<eng::Engine>(ec);
    std::string error;
    ASSERT_TRUE(engine->Init(error)) << error;
    // Set before the scene is built, so its start-up already finds the choice.
    Services().gameServices.showScreens = screens;
    BuildGameScene(GetScene(), config);
    Step(1);
    if (Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
    Step(1);
}

eng::PlatformServices& ServicesFixture::Services() { return *engine->Services(); }
