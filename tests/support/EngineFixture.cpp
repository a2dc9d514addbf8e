/*
 * Starts a silent engine for each test and drives it in fixed steps. The time scale is global, so
 * TearDown sets it back to 1 before destroying the engine and the next test starts at normal
 * speed.
 */
#include "support/EngineFixture.h"

#include "platform/loop/Engine.h"

EngineFixture::EngineFixture() = default;
EngineFixture::~EngineFixture() = default;

void EngineFixture::SetUp() {
    eng::EngineConfig config;
    config.headless = true;
    config.render = false;
    config.openAudio = false;
    config.dataDir = "";
    _engine = std::make_unique<eng::Engine>(config);
    std::string error;
    ASSERT_TRUE(_engine->Init(error)) << error;
}

void EngineFixture::TearDown() {
    eng::Time::SetTimeScale(1);
    _engine.reset();
}

void EngineFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) _engine->Step(kFrame);
}

eng::Scene& EngineFixture::GetScene() { return _engine->GetScene(); }
