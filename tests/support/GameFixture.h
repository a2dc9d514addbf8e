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
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"

namespace eng {
class Engine;
class SettingsStore;
} // namespace eng

class GameFixture : public ::testing::Test {
  protected:
    // Out of line: the engine is known only to the fixture's own file, so a test that does not
    // reach the engine itself does not compile again when the engine's header changes.
    GameFixture();
    ~GameFixture() override;

    // Tests change designer values here before the scene is built.
    virtual void Configure(SceneConfig&) {}

    void SetUp() override;
    void TearDown() override;

    void Step(int frames = 1);
    eng::Scene& GetScene() const;
    eng::SettingsStore& Store() const;
    // The engine's hook before input and physics each frame (the autopilot steers there).
    void OnBeforeFrame(std::function<void()> hook);
    // Steps frames until this much game time (or unscaled time while paused) has passed.
    void StepSeconds(float seconds) { Step(int(std::lround(seconds * 60.0f))); }

    // One finger: put it down at x, then move it by dx pixels per frame for frames frames.
    void Drag(float dxPerFrame, int frames, float startX = 270, float y = 300);

    // The scene's desktop ad network.
    eng::DesktopAdNetwork& AdNetwork();

    // Objects alive now with this name.
    int CountNamed(const std::string& name);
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
