#pragma once
// A fresh headless engine with an offscreen renderer, the pages drawn over it and one canvas
// holding one page, for tests of the screen-space controls. Frames are 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UISystem.h"

namespace eng {
class Engine;
}

class UIFixture : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Out of line: see GameFixture.
    UIFixture();
    ~UIFixture() override;

    void SetUp() override { Start(540, 960); }
    void TearDown() override;

    // Replaces the engine by one whose output is width x height pixels.
    void Start(int width, int height);
    void Frames(int n = 1);
    eng::Scene& GetScene() const;

    std::unique_ptr<eng::Engine> engine;
    eng::Canvas* canvas = nullptr;
    eng::GameObject* page = nullptr;
};
