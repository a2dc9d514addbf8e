// The page switcher in the real scene: the game opens on the menu alone, a change to the shown page
// runs its show handling again, every button clicks, and the rating link opens the store page.
#include <algorithm>
#include <string>
#include <vector>

#include "app/SoundSynth.h"
#include "audio/Sound.h"
#include "audio/Sounds.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Platform.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"

namespace {

// Checks page switching by tapping buttons or calling the managers directly, then reading which
// page objects are active and what their texts say. Clicks and NewClick work as a pair: a test
// takes a snapshot of the playing click sounds, taps, and asks whether one has appeared that was
// not in it. The page suite runs the same there-and-back trip for each page case, and the rating
// tests all start from NewBest, which plays a short run to bring the popup up.
class UIManagerTest : public UiFixture {
  protected:
    // The click sounds playing now (each effect is an object named after its clip).
    std::vector<eng::Ref<Sound>> Clicks() {
        const std::string name = SoundSynth::GameClipName(int(Sounds::buttonClicked));
        std::vector<Sound*> sounds;
        GetScene().FindAll(sounds);
        std::vector<eng::Ref<Sound>> out;
        for (Sound* s : sounds)
            if (s->gameObject->name == name) out.emplace_back(s);
        return out;
    }
    // A click sound started since `before` was taken.
    bool NewClick(const std::vector<eng::Ref<Sound>>& before) {
        // Compares the sounds themselves, not how many there are. If one old click ends while a
        // new one starts, the count stays at one, yet the new click is still found.
        for (const auto& now : Clicks())
            if (std::find(before.begin(), before.end(), now) == before.end()) return true;
        return false;
    }
};

TEST_F(UIManagerTest, TheGameOpensOnTheMenuPageAloneWithTheMainMenuSubPage) {
    EXPECT_TRUE(Shown(Ui().mainMenuPage));
    EXPECT_FALSE(Ui().gamePlayPage->ActiveSelf());
    EXPECT_FALSE(Ui().settingPage->ActiveSelf());
    EXPECT_FALSE(Ui().instructionPage->ActiveSelf());
    EXPECT_TRUE(Ui().previousPage == Ui().mainMenuPage);

    EXPECT_TRUE(Shown(Menu().mainMenuPage));
    EXPECT_FALSE(Menu().gameOverPage->ActiveSelf());
    EXPECT_FALSE(Menu().pausePage->ActiveSelf());
    EXPECT_FALSE(Menu().ratePopUp->ActiveSelf());
    EXPECT_FLOAT_EQ(Menu().snakeScrollRectInMainMenu->NormalizedPosition(), 0);
    EXPECT_EQ(PlayerPrefManager::highestScore(), 0);
    EXPECT_EQ(Menu().highScoreText->text, "0");
    EXPECT_EQ(Menu().totalSnake, 4) << "five skins";
}

TEST_F(UIManagerTest, ChangingToTheShownPageHidesAndShowsItSoItsSubPageIsChosenAgain) {
    ASSERT_TRUE(Shown(Menu().mainMenuPage));
    // The flag and the score must be in place before ChangePage, because the menu picks its sub
    // page and fills in the score during that call. No frame is stepped afterwards, so the checks
    // also require the whole switch to be finished when the call returns.
    Gpm().isGameOver = true;
    GameData::instance->SetScoreDirectly(9);
    Ui().ChangePage(Ui().mainMenuPage);
    EXPECT_TRUE(Shown(Ui().mainMenuPage));
    EXPECT_TRUE(Shown(Menu().gameOverPage)) << "the menu chose its sub page again";
    EXPECT_FALSE(Menu().mainMenuPage->ActiveSelf());
    EXPECT_EQ(Menu().scoreText->text, "9");
}

TEST_F(UIManagerTest, PlayShowsTheHudAloneWithTheRunsFigures) {
    // Stored before the run starts, so the HUD has to pick up the 23 by itself when it is shown.
    PlayerPrefManager::collectedDiamond(23);
    PressPlay();
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_TRUE(Shown(Ui().gamePlayPage));
    EXPECT_FALSE(Ui().mainMenuPage->ActiveSelf());
    EXPECT_TRUE(Shown(Hud().pauseButton));
    EXPECT_EQ(Hud().diamondText->text, "23");
    EXPECT_EQ(Hud().scoreText->text, "0");
    // With no frame stepped in between, the text has to go from 0 to 4 within the call itself.
    GameData::instance->ScoreChange(4);
    EXPECT_EQ(Hud().scoreText->text, "4");
}

struct PageCase {
    const char* name;
    const char* button;
    // A pointer to member, because the cases are built when the suite is registered, before a
    // UIManager exists. The test applies it to the live instance with Ui().*c.page.
    eng::Ref<eng::GameObject> UIManager::*page;
};
// Makes GoogleTest print the case's name in its messages instead of the raw bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class UIManagerPageTest : public UIManagerTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(UIManagerPageTest, MenuButtonLeadsToThePageWithAClickAndBackLeadsHome) {
    const PageCase c = GetParam();
    auto clicks = Clicks();
    Tap(c.button, Menu().mainMenuPage.Get());
    EXPECT_TRUE(NewClick(clicks)) << "the click sound";
    EXPECT_TRUE(Shown(Ui().*c.page));
    EXPECT_FALSE(Ui().mainMenuPage->ActiveSelf());
    // A fresh snapshot, so that a click still sounding from the menu button cannot pass for the
    // Back button's.
    clicks = Clicks();
    Tap("BackButton", (Ui().*c.page).Get());
    EXPECT_TRUE(NewClick(clicks));
    EXPECT_FALSE((Ui().*c.page)->ActiveSelf());
    EXPECT_TRUE(Shown(Ui().mainMenuPage));
    EXPECT_TRUE(Shown(Menu().mainMenuPage));
}

INSTANTIATE_TEST_SUITE_P(Pages, UIManagerPageTest,
                         ::testing::Values(PageCase{"Settings", "SettingsButton", &UIManager::settingPage},
                                           PageCase{"HowToPlay", "HowToPlayButton",
                                                    &UIManager::instructionPage}),
                         CaseName());

class RatePopUpTest : public UIManagerTest {
  protected:
    // A new best on a game that has not been rated brings the popup up.
    void NewBest() {
        // A stored best of 2 lets the score of 5 set below count as a new best.
        PlayerPrefManager::highestScore(2);
        PressPlay();
        GameData::instance->SetScoreDirectly(5);
        Gpm().InstantGameOver();
        Step(1);
        ASSERT_TRUE(Shown(Menu().ratePopUp));
    }
};

TEST_F(RatePopUpTest, YesSavesRatedOpensTheStorePageAndCloses) {
    NewBest();
    Tap("RateYesButton", Menu().ratePopUp.Get());
    EXPECT_TRUE(PlayerPrefManager::isRated());
    EXPECT_EQ(eng::Platform::LastOpenedURL(), config.services.StorePageUrl());
    // The literal pins the address itself; the check against the config alone would still pass if
    // the configured value changed.
    EXPECT_EQ(eng::Platform::LastOpenedURL(),
              "https://store.example.com/store/apps/details?id=com.quillaby.game");
    EXPECT_FALSE(Menu().ratePopUp->ActiveSelf());
}

TEST_F(RatePopUpTest, NoOnlyCloses) {
    // Compared with the earlier value rather than with an empty one, so the result does not depend
    // on what another test in the same process has opened.
    const std::string before = eng::Platform::LastOpenedURL();
    NewBest();
    Tap("RateNoButton", Menu().ratePopUp.Get());
    EXPECT_FALSE(PlayerPrefManager::isRated());
    EXPECT_EQ(eng::Platform::LastOpenedURL(), before);
    EXPECT_FALSE(Menu().ratePopUp->ActiveSelf());
    EXPECT_TRUE(Shown(Menu().gameOverPage));
}

TEST_F(RatePopUpTest, ThePopupTakesEveryTouchUntilAnswered) {
    NewBest();
    // Play lies under the popup's shade: a tap there starts nothing.
    Tap("PlayButton", Menu().gameOverPage.Get());
    // Tap finds Play by name even though it is covered, but sends only a finger press at its
    // centre, so the input layer decides which control receives it.
    EXPECT_FALSE(Gpm().isGameStart);
    EXPECT_TRUE(Shown(Menu().ratePopUp));
}

} // namespace
