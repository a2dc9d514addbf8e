/*
 * Runs one page on an engine that renders offscreen. A test may call Start again for another
 * output size: the old engine is dropped before the new one is made, and canvas and page are then
 * replaced, so pointers kept from before the call must not be used.
 */
#include "support/UIFixture.h"

#include "platform/loop/Engine.h"

UIFixture::UIFixture() = default;
UIFixture::~UIFixture() = default;

void UIFixture::TearDown() {
    eng::Time::SetTimeScale(1);
    engine.reset();
}

void UIFixture::Start(int width, int height) {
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

void UIFixture::Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(kFrame);
}

eng::Scene& UIFixture::GetScene() const { return engine->GetScene(); }
