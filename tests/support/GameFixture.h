#pragma once
// The headless game fixture: the real scene built from the shipped config (or a modified copy) in a
// fresh temporary data folder, on the real engine, physics and settings store. Frames are 1/60 s;
// the seed is fixed; touches go through the engine's input layer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "app/SceneConfig.h"
#include "audio/SoundManager.h"
#include "audio/Sounds.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/audio/AudioClip.h"
#include "platform/loop/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"

class GameFixture : public ::testing::Test {
  protected:
    // Tests change designer values here before the scene is built.
    virtual void Configure(SceneConfig&) {}

    void SetUp() override {
        char tmpl[] = "/tmp/quillaby-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dataDir = tmpl;
        eng::Log::SetStderrEnabled(false);
        eng::Log::SetListener([this](eng::LogLevel, const std::string& line) { logLines.push_back(line); });
        eng::Random::InitState(12345);
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", config, errors))
            << (errors.empty() ? "" : errors.front());
        // The desktop ad network is ready at once (its worker would otherwise hold the first frames
        // of every test for half a second); tests that need it later set their own.
        config.services.desktopAds.startSeconds = 0;
        Configure(config);
        eng::EngineConfig ec;
        ec.headless = true;
        ec.render = renderFrames;
        ec.width = screenWidth;
        ec.height = screenHeight;
        ec.keepPlayAreaAspect = true; // as the game runs
        ec.dataDir = dataDir;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        BuildGameScene(engine->GetScene(), config);
        Step(1); // Start of every object
    }

    void TearDown() override {
        engine.reset();
        eng::Log::SetListener({});
        eng::Log::SetStderrEnabled(true);
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Step(1.0f / 60.0f);
    }
    // Steps frames until this much game time (or unscaled time while paused) has passed.
    void StepSeconds(float seconds) { Step(int(std::lround(seconds * 60.0f))); }

    // One finger: put it down at x, then move it by dx pixels per frame for frames frames.
    void Drag(float dxPerFrame, int frames, float startX = 270, float y = 300) {
        float x = startX;
        eng::Input::SetFinger(0, true, {x, y});
        Step(1);
        for (int i = 0; i < frames; ++i) {
            x += dxPerFrame;
            eng::Input::SetFinger(0, true, {x, y});
            Step(1);
        }
        eng::Input::SetFinger(0, false, {x, y});
        Step(1);
    }

    // The scene's desktop ad network.
    eng::DesktopAdNetwork& AdNetwork() {
        std::vector<eng::DesktopAdNetwork*> all;
        engine->GetScene().FindAll(all);
        EXPECT_EQ(all.size(), 1u);
        return *all.at(0);
    }

    // Objects alive now with this name.
    int CountNamed(const std::string& name) {
        std::vector<eng::GameObject*> found;
        while (eng::GameObject* o = engine->GetScene().Find(name)) {
            found.push_back(o);
            o->name += "#counted"; // out of the next Find's way; renamed back below
        }
        for (auto* o : found) o->name = name;
        return int(found.size());
    }
    // Live one-shot clones of a clip (each effect is an object named after its clip).
    int LiveClips(Sounds which) { return CountNamed(SoundManager::instance->Clip(which)->Name()); }

    bool Logged(const std::string& line) const {
        for (auto& l : logLines)
            if (l == line) return true;
        return false;
    }
    int CountLogged(const std::string& line) const {
        int n = 0;
        for (auto& l : logLines) n += l == line ? 1 : 0;
        return n;
    }

    std::string dataDir;
    SceneConfig config;
    bool renderFrames = false;
    int screenWidth = 540, screenHeight = 960; // the window (offscreen) size, set before SetUp
    std::unique_ptr<eng::Engine> engine;
    std::vector<std::string> logLines;
};
