// A run's own recording (from its Play) proves it as the session's recording does: a player's session
// with uneven frame times, a continue, runs started from the game-over page and from the pause page,
// a screen that changes its size during a run, is played through the real scene, each run is cut as it
// starts, and each cut replays, in a fresh game, to the run the session played. What a run's start needs
// beyond its saved values is shown by taking it away: the play counter (which losses are offered a continue),
// the seed, the clock and the ads at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/DesktopControls.h"
#include "app/PlayControl.h"
#include "app/ReplayVerifier.h"
#include "app/RunCut.h"
#include "app/RunRecorder.h"
#include "platform/loop/Engine.h"
#include "snake/SnakeManager.h"
#include "support/CaseNames.h"
#include "ui/UiFixture.h"

namespace {

std::string ShippedConfig() { return std::string(QUILLABY_SOURCE_DIR) + "/config"; }

struct CutRun {
    RunRecord played;  // as the session played it
    std::string text;  // its own recording; empty when its start could not be cut
    std::string start; // how it was started
};

class RunCutTest : public UiFixture {
  protected:
    RunCutTest() { keepField = true; }
    // The shipped config exactly: a run's recording names its digest.
    void Configure(SceneConfig& c) override {
        SceneConfig shipped;
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadSceneConfig(ShippedConfig(), shipped, errors));
        c = shipped;
    }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(verifier.Load(ShippedConfig(), error)) << error;
        UiFixture::SetUp();
        eng::GameObject* session = GetScene().CreateObject("Session");
        session->DontDestroyOnLoad();
        recorder = session->AddComponent<RunRecorder>();
        recorder->seedOfRun = recorder->baseSeed = 900;
        cutter = std::make_unique<RunCutter>(ReplayHeader{900, verifier.digest(), 540, 960, {}, {}, {}, {}});
        Frame();
        cutter->Watch(*recorder, *engine);
        engine->onAfterStep = [this] { cutter->AfterStep(*engine); };
    }

    // A frame of uneven length, as a window's are: 1/90 to 1/40 s.
    void Frame() {
        _tick = _tick * 1103515245u + 12345u;
        const float dt = 1.0f / 90.0f + float((_tick >> 16) % 1000) / 1000.0f * (1.0f / 40.0f - 1.0f / 90.0f);
        engine->Step(dt);
        if (recorder && recorder->records.size() > runs.size()) {
            const RunRecord& r = recorder->records.back();
            auto text = cutter->Take({r.run, r.score, r.frames, r.cause});
            runs.push_back({r, text.value_or(""), _startedBy});
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void TapNow(eng::Vec2 at) {
        eng::Input::SetFinger(7, true, at);
        Frame();
        eng::Input::SetFinger(7, false, at);
        Frame();
    }
    // From the menu to a run, as a player taps: the rate question answered, then Play.
    bool StartRun(const std::string& how) {
        _startedBy = how;
        for (int i = 0; i < 20 && !Gpm().isGameStart; ++i) {
            eng::UIButton* next = PlayControl::NextTarget();
            if (!next) {
                Frame();
                continue;
            }
            TapNow(CentreOf(next->gameObject));
        }
        return Gpm().isGameStart;
    }
    // Sweeps a finger side to side until the run is lost; takes the continue when offered once.
    // With stopAfter, lifts the finger after that many frames of play instead.
    void Play(int stopAfter = -1) {
        const eng::Vec2 centre = {270, 700};
        float phase = 0;
        eng::Input::SetFinger(1, true, centre);
        for (int i = 0; i < 40000 && !(Gpm().isGameOver); ++i) {
            if (stopAfter >= 0 && i >= stopAfter) break;
            phase += 0.09f;
            eng::Input::SetFinger(1, true, {centre.x + 200 * std::sin(phase), centre.y});
            Frame();
        }
        eng::Input::SetFinger(1, false, centre);
        Frame();
        if (stopAfter >= 0) return;
        // The loss: the offer (taken the first time), else the game over's own end.
        for (int i = 0; i < 3000 && recorder->RunActive(); ++i) {
            eng::UIButton* watch = Button("WatchButton", Hud().rewardedPopUP.Get());
            if (!_continued && Shown(Hud().rewardedPopUP) && watch &&
                watch->gameObject->ActiveInHierarchy() && !Hud().isRewardedClicked) {
                _continued = true;
                TapNow(CentreOf(watch->gameObject));
                for (int j = 0; j < 600 && Gpm().isGameOver; ++j) Frame();
                if (!Gpm().isGameOver) return Play();
            }
            Frame();
        }
    }

    // Plays the session: after the ads are at rest, a run from the menu (continued once), one from
    // the game-over page, one abandoned on the pause page by Restart, which starts the last.
    void PlaySession() {
        Frames(150);
        ASSERT_TRUE(AdsSettled());
        ASSERT_TRUE(StartRun("the menu's Play"));
        Play();
        Frames(40);
        ASSERT_TRUE(StartRun("the game over's Play"));
        // The screen changes its size during this run, as a page lowering its pixel ratio does.
        Play(120);
        engine->ResizeHeadless(480, 900);
        Play();
        Frames(40);
        ASSERT_TRUE(StartRun("Play"));
        Play(200);
        DesktopControls::instance->OnFocusLost();
        Frames(5);
        ASSERT_TRUE(Shown(Menu().pausePage));
        _startedBy = "Restart on the pause page";
        TapNow(CentreOf(Button("RestartButton", Menu().pausePage.Get())->gameObject));
        ASSERT_TRUE(Gpm().isGameStart);
        Play();
        Frames(10);
        engine->onAfterStep = nullptr;
        cutter.reset(); // its handler names this engine, which goes before the replays
    }

    ReplayVerifier verifier;
    RunRecorder* recorder = nullptr;
    std::unique_ptr<RunCutter> cutter;
    std::vector<CutRun> runs;

  private:
    unsigned _tick = 99;
    bool _continued = false;
    std::string _startedBy;
};

std::string Edit(const std::string& text, const std::string& key, const std::string& line) {
    std::istringstream in(text);
    std::string out;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(key, 0) == 0) {
            if (line.empty()) continue;
            l = line;
        }
        out += l + "\n";
    }
    return out;
}

TEST_F(RunCutTest, EachRunOfAPlayersSessionReplaysFromItsOwnStart) {
    PlaySession();
    ASSERT_EQ(runs.size(), 3u) << "three runs lost (the one left by Restart is not a run that ended)";
    EXPECT_GE(runs[0].played.continues, 1) << "the first run was continued";
    engine.reset(); // one engine at a time: the verifier makes its own
    for (const CutRun& run : runs) {
        SCOPED_TRACE("run " + std::to_string(run.played.run) + " started by " + run.start);
        ASSERT_EQ(run.text.rfind("quillaby-replay 2\n", 0), 0u) << "cut at its start";
        const RunVerdict v = verifier.Verify(run.text, run.played.score);
        EXPECT_TRUE(v.verified) << v.reason;
        EXPECT_EQ(v.score, run.played.score);
        EXPECT_EQ(v.frames, run.played.frames);
        EXPECT_EQ(v.cause, run.played.cause);
    }
}

// What a fresh game must be given to start a run as the session did: each piece of the header,
// taken back to what a fresh game has, makes some run of the session replay otherwise.
struct StartPiece {
    const char* name;
    const char* key;
    const char* fresh;    // the line a fresh game's start would have; empty: the line left out
    bool refusedUnplayed; // the verifier refuses such a start outright rather than play it otherwise
};
void PrintTo(const StartPiece& p, std::ostream* os) { *os << p.name; }

class RunStartPieceTest : public RunCutTest, public ::testing::WithParamInterface<StartPiece> {};

TEST_P(RunStartPieceTest, IsNeededToReplayTheRunFromItsStart) {
    PlaySession();
    ASSERT_EQ(runs.size(), 3u);
    engine.reset();
    int otherwise = 0;
    std::string reasons;
    for (const CutRun& run : runs) {
        const RunVerdict v =
            verifier.Verify(Edit(run.text, GetParam().key, GetParam().fresh), run.played.score);
        if (!v.verified) {
            ++otherwise;
            reasons += " [" + v.reason + "]";
            // Played otherwise: another score, cause or length, or no end where the run ended.
            const bool damaged = v.reason.rfind("damaged recording", 0) == 0;
            EXPECT_EQ(damaged, GetParam().refusedUnplayed) << v.reason;
        }
    }
    EXPECT_GT(otherwise, 0) << "every run replayed as played without it";
    RecordProperty("reasons", reasons);
}

INSTANTIATE_TEST_SUITE_P(Header, RunStartPieceTest,
                         ::testing::Values(StartPiece{"PlayCounter", "plays ", "plays 0", false},
                                           StartPiece{"Seed", "seed ", "seed 900", false},
                                           StartPiece{"Clock", "clock ", "clock 0x0p+0 0x0p+0 1 0", false},
                                           StartPiece{"StepRemainder", "step ", "step 0x0p+0", false},
                                           StartPiece{"AdsAtRest", "ads ", "", true}),
                         CaseName());

} // namespace
