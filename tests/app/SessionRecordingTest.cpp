// A session recorded as a player's browser or window plays it, verified by the headless replay: the
// sign-in page asks for a name that is typed (the replay has no such page), a tap starts the run, a
// finger steers it, the output changes size mid-run (a page that lowers its resolution, a window
// resized, a phone turned) and the window loses focus, pausing the run until Escape resumes it. The
// replay must take each size and each loss of focus where the game did, or it plays another run.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/DesktopControls.h"
#include "app/GameScene.h"
#include "app/PlayControl.h"
#include "app/Replay.h"
#include "app/ReplayVerifier.h"
#include "app/RunRecorder.h"
#include "app/SceneConfig.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"
#include "platform/input/TextEntry.h"
#include "platform/loop/Engine.h"
#include "platform/render/Screen.h"
#include "platform/services/PlatformServices.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"

namespace {

constexpr uint64_t kSeed = 195300000;
constexpr float kFrame = 1.0f / 60.0f;

// Drops every token of a frame line that matches `token` (a line left empty is a frame of none).
std::string WithoutTokens(const std::string& recording, const std::string& token) {
    std::istringstream in(recording);
    std::string out, line;
    bool frames = false;
    const std::regex re("(^| )" + token + "(?= |$)");
    while (std::getline(in, line)) {
        if (frames && line.rfind("result ", 0) != 0 && line.rfind("end ", 0) != 0 && line[0] != '*') {
            line = std::regex_replace(line, re, "");
            if (!line.empty() && line[0] == ' ') line.erase(0, 1);
            if (line.empty()) line = ".";
        }
        frames = frames || line == "frames";
        out += line + "\n";
    }
    return out;
}

class SessionRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetStderrEnabled(false);
        std::vector<std::string> errors;
        const std::string dir = std::string(QUILLABY_SOURCE_DIR) + "/config";
        ASSERT_TRUE(LoadSceneConfig(dir, config, errors)) << errors.front();
        config.services.desktopAds.startWaitsWallTime = false;
        std::string error;
        ASSERT_TRUE(verifier.Load(dir, error)) << error;
    }
    void TearDown() override {
        engine.reset();
        eng::Log::SetStderrEnabled(true);
    }

    // The program's session: the game over the desktop services with their pages shown, and each
    // step's input recorded after it.
    void StartSession() {
        eng::Random::InitState(kSeed);
        eng::EngineConfig ec;
        ec.headless = true;
        ec.render = false;
        ec.keepPlayAreaAspect = true;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        engine->Services()->gameServices.showScreens = true;
        writer.OpenInMemory(
            {kSeed, verifier.digest(), ec.width, ec.height, engine->Store().Entries(), {}, {}, {}});
        eng::Input::SetKeyboardSlideSpeed(config.scene.keyboardSlidePixelsPerSecond);
        const SceneConfig c = config;
        engine->GetScene().SetBuilder([c](eng::Scene& s) { BuildGameScene(s, c); });
        engine->GetScene().Build();
        engine->onFocusChanged = [this](bool focused) {
            if (!focused) writer.FocusLost();
            DesktopControls::FocusChanged(focused);
        };
        eng::GameObject* session = engine->GetScene().CreateObject("Session");
        session->DontDestroyOnLoad();
        recorder = session->AddComponent<RunRecorder>();
        recorder->seedOfRun = kSeed;
        engine->Step(0);
        engine->onAfterStep = [this] { writer.Frame(); };
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Step(kFrame);
    }
    void Tap(int finger, eng::Vec2 at) {
        eng::Input::SetFinger(finger, true, at);
        Step(3);
        eng::Input::SetFinger(finger, false, at);
        Step(3);
    }
    std::string Recording() const {
        std::vector<ReplayResult> results;
        for (const RunRecord& r : recorder->records) results.push_back({r.run, r.score, r.frames, r.cause});
        return writer.Snapshot(results);
    }

    SceneConfig config;
    ReplayVerifier verifier;
    std::unique_ptr<eng::Engine> engine;
    ReplayWriter writer;
    RunRecorder* recorder = nullptr;
};

TEST_F(SessionRecordingTest, ASessionWithATypedSignInAResizeAndAFocusLossVerifies) {
    StartSession();
    Step(30);
    eng::DesktopScreens& screens = engine->Services()->screens;
    ASSERT_TRUE(screens.SignInShown()) << "a new player is asked to sign in";
    // A tap on the page (it focuses the phone's text field), a name typed over the suggested one.
    Tap(3, {270, 700});
    eng::TextEntry::Type("Webbx");
    Step(2);
    eng::TextEntry::Backspace();
    eng::TextEntry::Type("y Quill");
    Step(2);
    eng::TextEntry::Submit();
    Step(20);
    ASSERT_FALSE(screens.SignInShown());

    eng::UIButton* play = PlayControl::NextTarget();
    ASSERT_NE(play, nullptr);
    Tap(2, eng::UIRect::FrameOf(*play->gameObject).Center());
    Step(2);
    ASSERT_TRUE(GamePlayManager::instance && GamePlayManager::instance->isGameStart);

    // A finger sweeping side to side low on the field, in the output's pixels of the moment.
    bool paused = false;
    for (int frame = 0; frame < 60 * 120 && recorder->records.empty(); ++frame) {
        if (frame == 150) engine->ResizeHeadless(405, 720);
        if (frame == 240) {
            engine->onFocusChanged(false);
            paused = GamePlayManager::instance->isPaused;
        }
        if (frame == 300) eng::Input::SetKey(eng::Key::Escape, true);
        if (frame == 301) eng::Input::SetKey(eng::Key::Escape, false);
        const float w = float(eng::Screen::Width()), h = float(eng::Screen::Height());
        eng::Input::SetFinger(6, true, {w / 2 + std::sin(float(frame) / 9) * w * 0.42f, h * 0.2f});
        Step();
    }
    eng::Input::SetFinger(6, false, {0, 0});
    Step();
    EXPECT_TRUE(paused) << "the focus loss paused the run";
    ASSERT_EQ(recorder->records.size(), 1u) << "the run did not end";
    const RunRecord run = recorder->records[0];
    EXPECT_GT(run.frames, 320) << "the run outlasts the resize and the pause";
    const std::string recording = Recording();
    engine.reset();
    EXPECT_NE(WithoutTokens(recording, "z405,720"), recording) << "the new size is recorded";
    EXPECT_NE(WithoutTokens(recording, "f"), recording) << "the loss of focus is recorded";

    const RunVerdict v = verifier.Verify(recording, run.score);
    EXPECT_TRUE(v.verified) << v.reason;
    EXPECT_EQ(v.score, run.score);
    EXPECT_EQ(v.frames, run.frames);

    // What the fault was: a replay that keeps the first size or never loses focus plays another run.
    for (const char* token : {"z[0-9]+,[0-9]+", "f"}) {
        const RunVerdict without = verifier.Verify(WithoutTokens(recording, token), run.score);
        EXPECT_FALSE(without.verified) << "the replay needs " << token;
    }
}

} // namespace
