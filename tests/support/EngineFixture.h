#pragma once
// A fresh headless engine per test: no window, no renderer, settings in memory, frames of 1/60 s.
//
// The engine is torn down in TearDown, before the fixture's members go, so behaviours that write to
// `calls` from OnDisable/OnDestroy during teardown still find it alive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"

namespace eng {
class Engine;
}

class EngineFixture : public ::testing::Test {
  public:
    static constexpr float kFrame = 1.0f / 60.0f;

  protected:
    // Out of line: see GameFixture.
    EngineFixture();
    ~EngineFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Runs n whole frames of 1/60 s each.
    void Step(int frames = 1);

    eng::Engine& GetEngine() { return *_engine; }
    eng::Scene& GetScene();

    // Lifecycle and frame calls recorded by the tests' behaviours, in the order they happened.
    std::vector<std::string> calls;

  private:
    std::unique_ptr<eng::Engine> _engine;
};
