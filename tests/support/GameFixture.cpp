/*
 * Builds the whole game scene for one test and takes it down again. SetUp goes from temporary
 * folder through log capture, seed and configuration to engine and scene; the helpers then advance
 * that engine, feed it a finger or search its scene. The log settings outlive a fixture, so
 * TearDown puts them back.
 */
#include "support/GameFixture.h"

#include "platform/loop/Engine.h"

#include <stdlib.h>

GameFixture::GameFixture() = default;
GameFixture::~GameFixture() = default;

void GameFixture::SetUp() {
    char tmpl[] = "/tmp/quillaby-test-XXXXXX";
    // mkdtemp replaces the X's in place, so the template must be a writable array.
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
    // Runs after the shipped values and the ad override above, so a test's changes win, and before
    // the engine and scene read anything from config.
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

void GameFixture::TearDown() {
    // The engine goes first, so lines logged while it shuts down can still reach logLines and its
    // data folder outlives it.
    engine.reset();
    eng::Log::SetListener({});
    eng::Log::SetStderrEnabled(true);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

eng::Scene& GameFixture::GetScene() const { return engine->GetScene(); }
eng::SettingsStore& GameFixture::Store() const { return engine->Store(); }
void GameFixture::OnBeforeFrame(std::function<void()> hook) { engine->onBeforeFrame = std::move(hook); }

void GameFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) engine->Step(1.0f / 60.0f);
}

void GameFixture::Drag(float dxPerFrame, int frames, float startX, float y) {
    float x = startX;
    eng::Input::SetFinger(0, true, {x, y});
    Step(1);
    // With the frames for touch and release, a drag of 3 frames steps the engine 5 times.
    for (int i = 0; i < frames; ++i) {
        x += dxPerFrame;
        eng::Input::SetFinger(0, true, {x, y});
        Step(1);
    }
    eng::Input::SetFinger(0, false, {x, y});
    Step(1);
}

eng::DesktopAdNetwork& GameFixture::AdNetwork() {
    std::vector<eng::DesktopAdNetwork*> all;
    engine->GetScene().FindAll(all);
    EXPECT_EQ(all.size(), 1u);
    return *all.at(0);
}

int GameFixture::CountNamed(const std::string& name) {
    std::vector<eng::GameObject*> found;
    while (eng::GameObject* o = engine->GetScene().Find(name)) {
        found.push_back(o);
        o->name += "#counted"; // out of the next Find's way; renamed back below
    }
    for (auto* o : found) o->name = name;
    return int(found.size());
}
