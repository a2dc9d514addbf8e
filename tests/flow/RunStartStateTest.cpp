// A new run starts from a clean state whatever the last one left running: a payment frozen
// mid-recoil by a pause, or a safe mode with its bar stopped before its clean-up. Played through the
// real scene: the field's own templates laid in the head's path, pause by focus loss, Restart and
// Home tapped on the pause page.
#include <string>

#include "app/DesktopControls.h"
#include "field/CameraScript.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "platform/engine/Time.h"
#include "powerups/MagnetEffect.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"

namespace {

class RunStartStateTest : public UiFixture {
  protected:
    void LayBlock(int number, float ahead) {
        Lay(ObjType::polygonObstecal, ahead)->GetComponent<PolygoneObstecal>()->number = number;
    }
    // Focus goes between two frames, as the window reports it.
    void LoseFocus() { DesktopControls::instance->OnFocusLost(); }
    eng::GameObject* PausePage() { return Menu().pausePage.Get(); }
};

struct LeaveCase {
    const char* name;
    const char* button;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class RecoilPauseTest : public RunStartStateTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(RecoilPauseTest, ARunLeftInThePaymentRecoilStartsTheNextRunClimbing) {
    PressPlay();
    LayBlock(1, 1.5f);
    // The block is paid off and the recoil begins: the climb is reversed for a moment.
    ASSERT_TRUE(StepUntil([&] { return Gpm().speed < 0; }));
    LoseFocus();
    ASSERT_TRUE(Gpm().isPaused);
    Step(3);
    ASSERT_LT(Gpm().speed, 0) << "frozen mid-recoil by the pause";

    Tap(GetParam().button, PausePage());
    if (!Shown(Ui().gamePlayPage)) {
        // From Home the next run is started by Play, once the new best's rate question is answered.
        if (Shown(Menu().ratePopUp)) Tap("RateNoButton");
        PressPlay();
    }
    ASSERT_TRUE(Gpm().isGameStart);
    const float y = HeadPos().y;
    StepSeconds(0.5f);
    EXPECT_EQ(Gpm().speed, Gpm().startingSpeed);
    EXPECT_GT(HeadPos().y, y + 1) << "the new run climbs";
    EXPECT_FALSE(CameraScript::instance->isStopped);
    EXPECT_FALSE(SnakeManager::instance->isHideSnakeRunning);

    // And it pays a block as a fresh run should.
    const int length = SnakeManager::instance->currentRealSnakeNodes;
    LayBlock(2, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return SnakeManager::instance->currentRealSnakeNodes == length - 2; }));
    StepSeconds(0.3f);
    EXPECT_GT(Gpm().speed, 0);
}

INSTANTIATE_TEST_SUITE_P(Leave, RecoilPauseTest,
                         ::testing::Values(LeaveCase{"Restart", "RestartButton"},
                                           LeaveCase{"Home", "HomeButton"}),
                         CaseName());

TEST_F(RunStartStateTest, HomeDuringALiquidBarLeavesTheNextRunsBarsToTheirOwners) {
    PressPlay();
    Lay(ObjType::liquidPowerUP, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return Gpm().isAfterGameContinueEffect; }));
    ASSERT_TRUE(Hud().ProgressBarShown(0));
    Step(10);
    Tap(Hud().pauseButton->GetComponent<eng::UIButton>());
    Tap("HomeButton", PausePage());
    if (Shown(Menu().ratePopUp)) Tap("RateNoButton");
    PressPlay();
    EXPECT_EQ(Gpm().progressBarNumber, -1);
    for (int i = 0; i < Hud().SlotCount(); ++i) EXPECT_FALSE(Hud().ProgressBarShown(i)) << i;

    // The new run's liquid shows its bar in the first slot, and a magnet then the next one.
    Lay(ObjType::liquidPowerUP, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return Gpm().isAfterGameContinueEffect; }));
    Step(1);
    EXPECT_EQ(Gpm().progressBarNumber, 0);
    EXPECT_TRUE(Hud().ProgressBarShown(0));
    Lay(ObjType::magnet, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return MagnetEffect::progressBarNumber != -1; }));
    EXPECT_EQ(MagnetEffect::progressBarNumber, 1);
    Step(5);
    EXPECT_TRUE(Hud().ProgressBarShown(0));
    EXPECT_TRUE(Hud().ProgressBarShown(1));
    EXPECT_LT(Hud().ProgressBarFill(0), Hud().ProgressBarFill(1)) << "each bar runs its own effect";
}

} // namespace
