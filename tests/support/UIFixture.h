#pragma once
// A fresh headless engine with an offscreen renderer, the pages drawn over it and one canvas
// holding one page, for tests of the screen-space controls. Frames are 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/loop/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UISystem.h"

class UIFixture : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override { Start(540, 960); }
    void TearDown() override {
        eng::Time::SetTimeScale(1);
        engine.reset();
    }

    // Replaces the engine by one whose output is width x height pixels.
    void Start(int width, int height) {
        engine.reset();
        eng::EngineConfig config;
        config.headless = true;
        config.render = true;
        config.openAudio = false;
        config.width = width;
        config.height = height;
        config.dataDir = "";
        engine = std::make_unique<eng::Engine>(config);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        engine->AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
        canvas = eng::UIBuilder::AddCanvas(engine->GetScene(), "Canvas");
        page = eng::UIBuilder::AddPanel(canvas->gameObject, "Page");
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Step(kFrame);
    }

    std::unique_ptr<eng::Engine> engine;
    eng::Canvas* canvas = nullptr;
    eng::GameObject* page = nullptr;
};
