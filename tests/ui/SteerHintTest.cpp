// The first-run hint on the real scene and store: shown while a run is played until the player has
// steered, never counting what is not steering, hidden over pause and game over, and gone for good
// once learned, across a relaunch.
#include <memory>
#include <string>

#include "flow/PlayerPrefManager.h"
#include "platform/input/Input.h"
#include "support/CaseNames.h"
#include "ui/SteerHint.h"
#include "ui/UiFixture.h"
#include "platform/loop/Engine.h"

namespace {

// Drives the steering hint with real finger and key input, then looks at two results: whether the
// hint object is active in the scene, and whether the saved steerLearned flag is set. Move makes
// the drags, and Relaunch puts a second engine on the same data directory so that only saved state
// carries over. The parameterised suite plays one gesture per case inside a run, while the plain
// tests cover pause, game over, the menu and a restart.
class SteerHintTest : public UiFixture {
  protected:
    // Looked up afresh on each call, so it still finds the right component after Relaunch has
    // rebuilt the scene.
    SteerHint& Hint() { return *Ui().gamePlayPage->GetComponent<SteerHint>(); }
    bool HintShown() { return Shown(Hint().hint); }
    // Steps frames with one finger moved by (dx, dy) each frame.
    void Move(float dx, float dy, int frames) {
        // The finger rests for one frame before it moves, so each later frame differs from the
        // last by exactly (dx, dy). Move(12, 0, 10) goes from x 100 to 220 and lifts there, so the
        // release adds no travel.
        eng::Vec2 at{100, 300};
        eng::Input::SetFinger(0, true, at);
        Step(1);
        for (int i = 0; i < frames; ++i) {
            at = at + eng::Vec2{dx, dy};
            eng::Input::SetFinger(0, true, at);
            Step(1);
        }
        eng::Input::SetFinger(0, false, at);
        Step(1);
    }
    void Relaunch() {
        // The old engine goes first; assigning over it would build the new one while the old still
        // lived.
        engine.reset();
        eng::EngineConfig ec;
        ec.headless = true;
        ec.dataDir = dataDir;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        BuildGameScene(engine->GetScene(), config);
        Step(1);
        // The rebuilt scene brings its own generator, and SetUp removed only the first one.
        if (Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
        Step(1);
    }
};

TEST_F(SteerHintTest, AFreshSaveShowsTheHintOnlyWhileARunIsPlayed) {
    ASSERT_FALSE(PlayerPrefManager::steerLearned());
    PressPlay();
    EXPECT_TRUE(HintShown());
    StepSeconds(5);
    EXPECT_TRUE(HintShown()) << "a player who does not steer keeps seeing it";
    Tap(Hud().pauseButton->GetComponent<eng::UIButton>());
    EXPECT_FALSE(HintShown()) << "not over the pause page";
    Tap("ResumeButton", Menu().pausePage.Get());
    Step(1);
    EXPECT_TRUE(HintShown());
    Gpm().isGameOver = true;
    Gpm().StartGameOver();
    Step(1);
    EXPECT_FALSE(HintShown()) << "not while the run ends";
    EXPECT_FALSE(PlayerPrefManager::steerLearned());
}

struct SteerCase {
    const char* name;
    float dx, dy;
    int frames;
    bool arrowKey; // the right arrow held instead of a finger
    bool learned;
};
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class SteerHintLearning : public SteerHintTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerHintLearning, OnlySidewaysSteeringInARunTeachesIt) {
    const SteerCase& c = GetParam();
    PressPlay();
    ASSERT_TRUE(HintShown());
    if (c.arrowKey) {
        eng::Input::SetKey(eng::Key::Right, true);
        Step(c.frames);
        eng::Input::SetKey(eng::Key::Right, false);
        Step(1);
    } else {
        Move(c.dx, c.dy, c.frames);
    }
    EXPECT_EQ(HintShown(), !c.learned);
    EXPECT_EQ(PlayerPrefManager::steerLearned(), c.learned);
    StepSeconds(2);
    EXPECT_EQ(HintShown(), !c.learned) << "it does not come back within the run";
}

// Total travel is 120 to the right, 48 to the left, 10 for the nudge and 300 for the vertical
// drag. The left case shows that direction does not matter, the vertical one that distance alone
// is not enough.
INSTANTIATE_TEST_SUITE_P(Moves, SteerHintLearning,
                         ::testing::Values(SteerCase{"SidewaysDrag", 12, 0, 10, false, true},
                                           SteerCase{"LeftwardDrag", -8, 0, 6, false, true},
                                           SteerCase{"ANudge", 1, 0, 10, false, false},
                                           SteerCase{"UpAndDown", 0, 15, 20, false, false},
                                           SteerCase{"ArrowKey", 0, 0, 20, true, true}),
                         CaseName());

TEST_F(SteerHintTest, DraggingOnTheMenuTeachesNothing) {
    Move(15, 0, 20); // the carousel's fling, not steering
    EXPECT_FALSE(PlayerPrefManager::steerLearned());
    StepSeconds(1);
    PressPlay();
    EXPECT_TRUE(HintShown());
}

TEST_F(SteerHintTest, OnceLearnedItNeverReturnsNotAfterARelaunch) {
    PressPlay();
    Move(12, 0, 10);
    ASSERT_TRUE(PlayerPrefManager::steerLearned());
    Gpm().InstantGameOver();
    Step(2);
    PressPlay();
    EXPECT_FALSE(HintShown()) << "the next run";
    Relaunch();
    PressPlay();
    StepSeconds(1);
    EXPECT_FALSE(HintShown()) << "the next start";
}

} // namespace
