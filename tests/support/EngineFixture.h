#pragma once
// A fresh headless engine per test: no window, no renderer, settings in memory, frames of 1/60 s.
//
// The engine is torn down in TearDown, before the fixture's members go, so behaviours that write to
// `calls` from OnDisable/OnDestroy during teardown still find it alive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/loop/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"

class EngineFixture : public ::testing::Test {
  public:
    static constexpr float kFrame = 1.0f / 60.0f;

  protected:
    void SetUp() override {
        eng::EngineConfig config;
        config.headless = true;
        config.render = false;
        config.openAudio = false;
        config.dataDir = "";
        _engine = std::make_unique<eng::Engine>(config);
        std::string error;
        ASSERT_TRUE(_engine->Init(error)) << error;
    }

    void TearDown() override {
        eng::Time::SetTimeScale(1);
        _engine.reset();
    }

    // Runs n whole frames of 1/60 s each.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) _engine->Step(kFrame);
    }

    eng::Engine& GetEngine() { return *_engine; }
    eng::Scene& GetScene() { return _engine->GetScene(); }

    // Lifecycle and frame calls recorded by the tests' behaviours, in the order they happened.
    std::vector<std::string> calls;

  private:
    std::unique_ptr<eng::Engine> _engine;
};
