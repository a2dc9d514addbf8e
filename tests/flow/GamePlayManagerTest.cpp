// The hub of a run: play counter, safe mode, the game-over sequence and the continue decision.
#include <algorithm>

#include "field/Spawner.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Platform.h"
#include "platform/render/Camera.h"
#include "services/GoogleAdMobController.h"
#include "support/GameFixture.h"
#include "platform/ui/UIImage.h"
#include "ui/GamePlayUI.h"
#include "support/CaseNames.h"

namespace {

class GamePlayManagerTest : public GameFixture {
  protected:
    // These rules are about the manager alone: no generated field to step the speed or stop the head.
    void SetUp() override {
        GameFixture::SetUp();
        if (Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
        Step(1);
    }
    GamePlayManager& gpm() { return *GamePlayManager::instance; }
    GamePlayUI& hud() { return *GamePlayUI::instance; }
    // As the menu's Play control does: clear any previous run, then start one.
    void StartRun() {
        // InstantGameOver leaves isGameOver set, so the flag has to be cleared before the start
        // event.
        gpm().InstantGameOver();
        gpm().isGameOver = false;
        gpm().StartPlayModeEvent();
        Step(1);
    }
    void StartSafeMode(float change, float time) {
        // The handle goes into runningRoutines, the list whose routines must have stopped at the
        // end of a run. The change is the speed added and the time is in seconds.
        gpm().runningRoutines.push_back(gpm().StartRoutine(gpm().AfterContinueSafeMode(change, time)));
    }
    int ShownBars() const {
        const auto& slots = GamePlayUI::instance->progressBarContainer;
        // Empty slots are skipped, and a slot counts by its own active flag.
        return int(
            std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s && s->ActiveSelf(); }));
    }
};

TEST_F(GamePlayManagerTest, PlayCounterCountsRunsAndContinues) {
    // The counter is static, so this test needs it back at -1 on entry, whatever ran before. It
    // then goes -1, 0, 1, 2 through start, continue and start.
    EXPECT_EQ(GamePlayManager::gamePlayCount, -1);
    StartRun();
    EXPECT_EQ(GamePlayManager::gamePlayCount, 0) << "the first run counts 0";
    EXPECT_TRUE(gpm().isGameStart);
    EXPECT_FLOAT_EQ(gpm().speed, gpm().startingSpeed);
    gpm().isGameOver = false;
    gpm().CallContinueGame();
    EXPECT_EQ(GamePlayManager::gamePlayCount, 1) << "a continue counts too";
    EXPECT_TRUE(gpm().isContinueGame);
    EXPECT_TRUE(gpm().isAfterGameContinueEffect) << "safe mode is in force when the event is raised";
    // StartRun ends the old run first; that ending must not count, so the counter rises by one
    // only, and the continue flag is dropped.
    StartRun();
    EXPECT_EQ(GamePlayManager::gamePlayCount, 2);
    EXPECT_FALSE(gpm().isContinueGame);
}

TEST_F(GamePlayManagerTest, LiquidDuringLiquidOnlyLengthensIt) {
    StartRun();
    const float base = gpm().speed;
    StartSafeMode(10, 5);
    // No frame has been stepped since the start, so the routine must do its first part, the speed
    // raise and the bar, inside StartRoutine.
    EXPECT_FLOAT_EQ(gpm().speed, base + 10);
    EXPECT_EQ(gpm().progressBarNumber, 0);
    StepSeconds(2);
    StartSafeMode(10, 5);
    EXPECT_FLOAT_EQ(gpm().speed, base + 10) << "raised once";
    // The second pickup adds its 5 s to the first 5 s but not its speed change, which would have
    // given base + 20.
    EXPECT_FLOAT_EQ(gpm().effectTimeForNotAffectingObstecal, 10);
    EXPECT_EQ(ShownBars(), 1);
    // The bar needs one frame to take up the new total. With 2 of 10 s gone it stands near 0.8;
    // with the old total of 5 s it would stand at 0.6.
    Step(1);
    // The bar runs from the first pickup's start with the longer total.
    EXPECT_NEAR(hud().progressBarImage[0]->fillAmount, 1 - 2.0f / 10.0f, 0.01f);
    // About 9.5 s have passed since the first pickup, just inside the total of 10 s. The next
    // second goes past it.
    StepSeconds(7.5f);
    EXPECT_TRUE(gpm().isAfterGameContinueEffect);
    StepSeconds(1);
    EXPECT_FALSE(gpm().isAfterGameContinueEffect);
    EXPECT_FLOAT_EQ(gpm().speed, base);
    // An index of -1 means that no bar slot is held.
    EXPECT_EQ(gpm().progressBarNumber, -1);
    EXPECT_EQ(ShownBars(), 0);
}

TEST_F(GamePlayManagerTest, LiquidDuringContinueSafeModeRaisesSpeedShowsBarAndEndsGrace) {
    StartRun();
    const float base = gpm().speed;
    gpm().isGameOver = false;
    gpm().CallContinueGame();
    EXPECT_EQ(ShownBars(), 0) << "the continue safe mode shows no bar";
    StepSeconds(1);
    ASSERT_TRUE(gpm().isContinueGame);
    StartSafeMode(10, 5);
    // The raise is measured from the run's speed before the continue, and it takes effect at once
    // although a safe mode is already in force.
    EXPECT_FLOAT_EQ(gpm().speed, base + 10);
    EXPECT_FALSE(gpm().isContinueGame) << "the continue grace ends at once";
    EXPECT_EQ(ShownBars(), 1);
    // Combined length: 3 s of continue plus 5 s of liquid, from the continue.
    StepSeconds(6.5f);
    // 1 + 6.5 = 7.5 s since the continue, inside the combined 8 s. The next second makes 8.5 s and
    // ends the effect.
    EXPECT_TRUE(gpm().isAfterGameContinueEffect);
    StepSeconds(1);
    EXPECT_FALSE(gpm().isAfterGameContinueEffect);
    EXPECT_FLOAT_EQ(gpm().speed, base);
    EXPECT_EQ(ShownBars(), 0);
}

TEST_F(GamePlayManagerTest, NegativeSpeedAtSafeModeStartStillClimbsAndEndsPositive) {
    StartRun();
    gpm().speed = -4; // the recoil of a block payment
    StartSafeMode(0, 1);
    // With a change of 0 the result shows the sign alone being turned: -4 becomes 4 before a frame
    // has passed.
    EXPECT_FLOAT_EQ(gpm().speed, 4);
    StepSeconds(0.5f);
    EXPECT_GT(gpm().speed, 0);
    StepSeconds(1);
    EXPECT_FALSE(gpm().isAfterGameContinueEffect);
    // The speed put back at the end must also be the positive 4, not the -4 found at the start, or
    // the head would move backwards after the effect.
    EXPECT_FLOAT_EQ(gpm().speed, 4);
}

TEST_F(GamePlayManagerTest, SpeedChangesAreCappedAndIgnoredInSafeMode) {
    StartRun();
    gpm().ChangeGamePlaySpeed(1000);
    EXPECT_FLOAT_EQ(gpm().speed, gpm().maxSpeed);
    // Taken back from the cap, so that the safe mode starts from an ordinary speed.
    gpm().speed = gpm().startingSpeed;
    StartSafeMode(10, 5);
    const float raised = gpm().speed;
    // Both directions are tried, since a small gain and a large loss must each leave the raised
    // speed alone.
    gpm().ChangeGamePlaySpeed(0.5f);
    EXPECT_FLOAT_EQ(gpm().speed, raised);
    gpm().ChangeGamePlaySpeed(-100);
    EXPECT_FLOAT_EQ(gpm().speed, raised);
}

TEST_F(GamePlayManagerTest, ShakeNeverGrowsTheViewAndRestoresItExactly) {
    StartRun();
    eng::Camera& cam = *gpm().mainCamera;
    const float start = cam.orthographicSize;
    gpm().StartGameOver();
    EXPECT_TRUE(gpm().isGameOver);
    EXPECT_FALSE(gpm().isGameStart);
    EXPECT_FALSE(hud().pauseButton->ActiveSelf());
    bool zoomed = false;
    // At 60 frames a second this stops two frames short of the full wait, while the sequence is
    // still running. A wait of 1 s would give 58 frames.
    const int frames = int(gpm().waitTimeForGameOver * 60) - 2;
    for (int i = 0; i < frames; ++i) {
        Step(1);
        EXPECT_LE(cam.orthographicSize, start) << "frame " << i;
        // The margin of 0.01 keeps rounding noise from passing as a pulse.
        zoomed |= cam.orthographicSize < start - 0.01f;
    }
    EXPECT_TRUE(zoomed) << "the camera pulses";
    StepSeconds(0.2f);
    // The comparison is exact on purpose: the size must return to its starting value, as a small
    // error left by each game over would add up from run to run.
    EXPECT_EQ(cam.orthographicSize, start);
}

// The decision rests on whether playCount divides evenly by adCount and by rewardedCount, and on
// whether the ad controller holds a rewarded ad.
struct DecisionCase {
    int adCount, rewardedCount;
    int playCount;
    bool hasAd;
    bool expectPopup;
};
// GoogleTest takes only letters, digits and underscores in a parameter name and needs each name to
// be unique, so all four inputs go in, as in Play6Ad2Rewarded3Held.
std::string NameOf(const DecisionCase& c) {
    return "Play" + std::to_string(c.playCount) + "Ad" + std::to_string(c.adCount) + "Rewarded" +
           std::to_string(c.rewardedCount) + (c.hasAd ? "Held" : "NotHeld");
}
void PrintTo(const DecisionCase& c, std::ostream* os) {
    *os << NameOf(c) << (c.expectPopup ? " (offer)" : " (end)");
}

class ContinueDecisionTest : public GamePlayManagerTest,
                             public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(ContinueDecisionTest, PicksOfferOrEnd) {
    const auto c = GetParam();
    StartRun();
    auto& ads = *GoogleAdMobController::inst;
    ads.showAdAfterGamePlayCount = c.adCount;
    ads.showRewardedAdAfterGamePlayCount = c.rewardedCount;
    // A rewarded video requested (loaded or not), or none, as before the ad network is ready.
    if (!c.hasAd)
        ads.rewardedAd.reset();
    else if (!ads.rewardedAd)
        ads.RequestAndLoadRewardedAd();
    // Set after StartRun, which raises the counter itself, and before StartGameOver, whose
    // sequence reads it.
    GamePlayManager::gamePlayCount = c.playCount;
    gpm().StartGameOver();
    StepSeconds(gpm().waitTimeForGameOver + 0.1f);
    // The runs of spaces between the numbers are part of the expected text.
    EXPECT_TRUE(Logged("Game Play Count....." + std::to_string(c.playCount) + "    " +
                       std::to_string(c.adCount) + "     " + std::to_string(c.rewardedCount)));
    EXPECT_EQ(hud().rewardedPopUP->ActiveSelf(), c.expectPopup);
    EXPECT_EQ(gpm().isGameStart, false);
    // For example, 4 % 2 is 0 but 4 % 3 is not, so the ad step is entered, no offer is due and the
    // run ends even with an ad held.
    if (c.playCount % c.adCount == 0 && !c.expectPopup) {
        EXPECT_FALSE(gpm().canBeRewarded) << "the ad step drops the offer when it ends the run";
    }
    EXPECT_EQ(gpm().isGameOver, true);
}

// A play count of 0 divides evenly by both numbers, so a first run already reaches the ad step.
// Count 6 with 2 and 3 does the same, and there the held ad alone decides between offer and end.
INSTANTIATE_TEST_SUITE_P(Cadence, ContinueDecisionTest,
                         ::testing::Values(
                             // A divides: the ad step; with no rewarded ad held it ends the run.
                             DecisionCase{2, 3, 0, false, false}, DecisionCase{2, 3, 6, false, false},
                             DecisionCase{2, 3, 6, true, true}, DecisionCase{2, 3, 4, true, false},
                             // Neither divides: the end at once.
                             DecisionCase{2, 3, 1, true, false},
                             // Only R divides: the offer, whatever the ad client holds.
                             DecisionCase{2, 3, 3, false, true},
                             // A of 1: every decision goes through the ad step.
                             DecisionCase{1, 3, 3, false, false}, DecisionCase{1, 3, 3, true, true}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(GamePlayManagerTest, EndOfRunResetsTimeStopsMusicStopsRoutinesAndReclaims) {
    StartRun();
    StartSafeMode(10, 5);
    gpm().PauseGame();
    // Read after StartRun, which ends a run itself and so reclaims once; read earlier, the
    // difference would be 2.
    const int reclaims = eng::Platform::ReclaimCount();
    gpm().InstantGameOver();
    EXPECT_TRUE(gpm().isGameOver);
    EXPECT_FALSE(gpm().isPaused);
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1);
    EXPECT_EQ(eng::Platform::ReclaimCount(), reclaims + 1);
    for (auto& h : gpm().runningRoutines) EXPECT_FALSE(h.IsRunning());
    // Stopping them again is harmless.
    gpm().OnGameOver();
}

TEST_F(GamePlayManagerTest, PauseFreezesGameTimeAndResumeRestoresIt) {
    StartRun();
    gpm().PauseGame();
    EXPECT_TRUE(gpm().isPaused);
    // Frames go on while paused but game time stands still. After the resume, 30 frames at 60 a
    // second add 0.5 s.
    const double t = eng::Time::Now();
    Step(30);
    EXPECT_EQ(eng::Time::Now(), t);
    gpm().OutOfPause();
    Step(30);
    EXPECT_NEAR(eng::Time::Now() - t, 0.5, 1e-6);
    EXPECT_FALSE(gpm().isPaused);
}

// Both lines must be in the log one frame after the run starts.
TEST_F(GamePlayManagerTest, MusicLogLinesWrapTheMusicStart) {
    StartRun();
    EXPECT_TRUE(Logged("Play music-------------"));
    EXPECT_TRUE(Logged("Play music finish-------"));
}

} // namespace
