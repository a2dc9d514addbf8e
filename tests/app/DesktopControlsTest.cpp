// The desktop's keys and window focus on the real scene: Escape or P pause a run through the HUD's
// pause control and resume it from the pause page; focus loss pauses only a run being played.
#include "app/DesktopControls.h"
#include "platform/ui/UIScrollView.h"
#include "platform/engine/Time.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"
#include "platform/loop/Engine.h"

namespace {

class DesktopControlsTest : public UiFixture {
  protected:
    // A key press as the window delivers it: down before one frame, up before the next.
    void Press(eng::Key key) {
        eng::Input::SetKey(key, true);
        Step(1);
        eng::Input::SetKey(key, false);
        Step(1);
    }
    DesktopControls& Keys() { return *DesktopControls::instance; }
};

struct KeyCase {
    const char* name;
    eng::Key key;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PauseKeyTest : public DesktopControlsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PauseKeyTest, PausesARunAndResumesItFromThePausePage) {
    PressPlay();
    Press(GetParam().key);
    EXPECT_TRUE(Gpm().isPaused);
    EXPECT_EQ(eng::Time::TimeScale(), 0);
    EXPECT_TRUE(Shown(Menu().pausePage));
    EXPECT_FALSE(Ui().gamePlayPage->ActiveSelf());
    Press(GetParam().key);
    EXPECT_FALSE(Gpm().isPaused);
    EXPECT_TRUE(Shown(Ui().gamePlayPage));
    StepSeconds(3.1f); // the 3-2-1
    EXPECT_EQ(eng::Time::TimeScale(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, PauseKeyTest,
                         ::testing::Values(KeyCase{"Escape", eng::Key::Escape}, KeyCase{"P", eng::Key::P}),
                         CaseName());

TEST_F(DesktopControlsTest, ArrowKeysBrowseTheCarouselOnTheMenuOnly) {
    Press(eng::Key::Left);
    StepSeconds(0.3f);
    EXPECT_EQ(Menu().currentScrollingSnake, 0) << "nothing before the first skin";
    Press(eng::Key::Right);
    StepSeconds(0.3f);
    EXPECT_EQ(Menu().currentScrollingSnake, 1);
    Press(eng::Key::Right);
    StepSeconds(0.3f);
    Press(eng::Key::Left);
    StepSeconds(0.3f);
    EXPECT_EQ(Menu().currentScrollingSnake, 1);
    Menu().OnChangeSnakeClicked(0);
    Menu().snakeScrollRectInMainMenu->SetNormalizedPosition(0);
    Step(1); // Play comes back for the owned skin
    PressPlay();
    ASSERT_TRUE(Gpm().isGameStart);
    Press(eng::Key::Right); // steering now, not browsing
    StepSeconds(0.3f);
    EXPECT_EQ(Menu().currentScrollingSnake, 0);
}

TEST_F(DesktopControlsTest, KeysOnTheMenuStartNothing) {
    Press(eng::Key::P);
    Press(eng::Key::Escape);
    EXPECT_FALSE(Gpm().isGameStart);
    EXPECT_FALSE(Gpm().isPaused);
    EXPECT_TRUE(Shown(Menu().mainMenuPage));
}

TEST_F(DesktopControlsTest, EscapeLeavesSettingsForTheMenu) {
    Tap("SettingsButton");
    ASSERT_TRUE(Shown(Ui().settingPage));
    Press(eng::Key::P);
    EXPECT_TRUE(Shown(Ui().settingPage)) << "P is only pause";
    Press(eng::Key::Escape);
    EXPECT_TRUE(Shown(Ui().mainMenuPage));
}

TEST_F(DesktopControlsTest, LosingFocusPausesOnlyARunBeingPlayed) {
    Keys().OnFocusLost();
    EXPECT_FALSE(Gpm().isPaused) << "on the menu";
    PressPlay();
    Keys().OnFocusLost();
    Step(1);
    EXPECT_TRUE(Gpm().isPaused);
    EXPECT_TRUE(Shown(Menu().pausePage));
    Keys().OnFocusLost();
    EXPECT_TRUE(Shown(Menu().pausePage)) << "already paused: stays";

    Tap("ResumeButton", Menu().pausePage.Get());
    Gpm().StartGameOver();
    Keys().OnFocusLost();
    EXPECT_FALSE(Gpm().isPaused) << "a lost run has no pause";
}

TEST_F(DesktopControlsTest, EngineFocusChangesReachThePauseWhenWired) {
    // As the program wires it.
    engine->onFocusChanged = [](bool focused) {
        if (!focused && DesktopControls::instance) DesktopControls::instance->OnFocusLost();
    };
    PressPlay();
    engine->onFocusChanged(true);
    EXPECT_FALSE(Gpm().isPaused);
    engine->onFocusChanged(false);
    EXPECT_TRUE(Gpm().isPaused);
}

} // namespace
