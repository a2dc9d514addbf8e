// Starting a run from outside the game goes through the menu's real Play control: a finger down on
// its centre in one frame, up in the next. The autopilot uses nothing else.
#include "app/Autopilot.h"
#include "app/PlayControl.h"
#include "flow/PlayerPrefManager.h"
#include "ui/UiFixture.h"
#include "platform/loop/Engine.h"

namespace {

class PlayControlTest : public UiFixture {
  protected:
    // Counts clicks of the Play controls (the main menu's and the game-over page's).
    void CountPlayClicks() {
        for (auto* page : {Menu().mainMenuPage.Get(), Menu().gameOverPage.Get()})
            Button("PlayButton", page)->onClick.AddListener([this] { ++playClicks; });
    }
    // PressPlay is called before the frame reads its input, as the autopilot's Drive is.
    void PressBeforeFrame() {
        ::PressPlay(*engine);
        Step(1);
    }
    int playClicks = 0;
};

TEST_F(PlayControlTest, APressIsATapOnPlayThatStartsTheRunInTheNextFrame) {
    CountPlayClicks();
    PressBeforeFrame();
    EXPECT_FALSE(Gpm().isGameStart) << "the finger is down";
    EXPECT_EQ(playClicks, 0);
    Step(1);
    EXPECT_EQ(playClicks, 1) << "lifted over Play: a click";
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_TRUE(Shown(Ui().gamePlayPage));
    Step(10);
    EXPECT_EQ(playClicks, 1) << "one tap";
}

TEST_F(PlayControlTest, ARatePopupOverPlayIsAnsweredNoFirst) {
    PlayerPrefManager::highestScore(1);
    Tap("PlayButton", Menu().mainMenuPage.Get());
    GameData::instance->SetScoreDirectly(4);
    Gpm().InstantGameOver();
    Step(1);
    ASSERT_TRUE(Shown(Menu().ratePopUp));
    CountPlayClicks();
    PressBeforeFrame();
    for (int i = 0; i < 20 && !Gpm().isGameStart; ++i) Step(1);
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_EQ(playClicks, 1);
    EXPECT_FALSE(Menu().ratePopUp->ActiveSelf());
    EXPECT_FALSE(PlayerPrefManager::isRated()) << "declined, not rated";
}

TEST_F(PlayControlTest, FromTheSettingsPageItGoesBackThenPlays) {
    Tap("SettingsButton");
    ASSERT_TRUE(Shown(Ui().settingPage));
    PressBeforeFrame();
    for (int i = 0; i < 20 && !Gpm().isGameStart; ++i) Step(1);
    EXPECT_TRUE(Gpm().isGameStart);
}

TEST_F(PlayControlTest, TheAutopilotStartsEveryRunWithTheRealPlayControl) {
    CountPlayClicks();
    auto* pilot = GetScene().CreateObject("Pilot")->AddComponent<Autopilot>();
    pilot->pressPlay = [this] { ::PressPlay(*engine); };
    engine->onBeforeFrame = [pilot] { pilot->Drive(); };
    Step(3);
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_EQ(playClicks, 1);
    Gpm().InstantGameOver(); // the run ends; the pilot plays again after its delay
    StepSeconds(pilot->replayDelay + 0.3f);
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_EQ(playClicks, 2);
    engine->onBeforeFrame = {};
}

} // namespace
