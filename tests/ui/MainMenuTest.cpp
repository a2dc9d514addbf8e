// The menu page on the real scene, pressed through the input layer: pause, resume, restart and home;
// the best score with the rate popup; the skin carousel's arrows and their guards.
#include <algorithm>
#include <cmath>
#include <string>

#include "field/Spawner.h"
#include "flow/GameData.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "snake/Snake.h"
#include "ui/CelebrationBurst.h"
#include "ui/ResumeCountdown.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"

namespace {

// Taps the menu's buttons on a live scene and checks which pages show, how the time scale stands,
// what is saved and where the carousel rests. A typical test starts a run with PressPlay, sets the
// score directly in GameData, then pauses or ends the run and reads the menu's texts and sub
// pages. The carousel fixtures build on the same class and work on the main-menu sub page, while
// RunResultsTest keeps the field so that screens can be counted. Menu, run and preferences are
// reached through shared objects, so the best score and rated flag a test relies on must be
// written before its run ends.
class MainMenuTest : public UiFixture {
  protected:
    void Pause() { Tap(Hud().pauseButton->GetComponent<eng::UIButton>()); }
    eng::GameObject* PausePage() { return Menu().pausePage.Get(); }
};

TEST_F(MainMenuTest, PauseShowsThePauseSubPageAndResumeReturnsToTheRun) {
    PressPlay();
    StepSeconds(0.5f);
    Pause();
    EXPECT_EQ(eng::Time::TimeScale(), 0);
    EXPECT_TRUE(Gpm().isPaused);
    // Two objects go by this name: Ui().mainMenuPage is the whole page, and Menu().mainMenuPage is
    // one of the sub pages inside it, next to pausePage and gameOverPage. A pause shows the outer
    // page but hides that inner one.
    EXPECT_TRUE(Shown(Ui().mainMenuPage));
    EXPECT_TRUE(Shown(Menu().pausePage));
    EXPECT_FALSE(Menu().mainMenuPage->ActiveSelf());
    EXPECT_FALSE(Menu().gameOverPage->ActiveSelf());
    EXPECT_FALSE(Ui().gamePlayPage->ActiveSelf()) << "the HUD is hidden while paused";
    // Taken once the pause holds, so it serves twice: the thirty frames below must not change it,
    // and the resumed run must climb past it.
    const float y = Snake::instance->gameObject->Position().y;
    Step(30);
    EXPECT_EQ(Snake::instance->gameObject->Position().y, y) << "the run stands still";

    Tap("ResumeButton", PausePage());
    EXPECT_FALSE(Gpm().isPaused);
    EXPECT_TRUE(Shown(Ui().gamePlayPage));
    EXPECT_FALSE(Ui().mainMenuPage->ActiveSelf());
    StepSeconds(3.1f); // the 3-2-1
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    Step(10);
    EXPECT_GT(Snake::instance->gameObject->Position().y, y) << "climbing again";
}

// Resume counts 3-2-1 on the HUD, a number a second of real time, while the run stands still.
TEST_F(MainMenuTest, ResumeCountsThreeTwoOneBeforeTheRunGoesOn) {
    PressPlay();
    StepSeconds(0.5f);
    Pause();
    Tap("ResumeButton", PausePage());
    ResumeCountdown& count = *ResumeCountdown::instance;
    const float y = Snake::instance->gameObject->Position().y;
    // Each pass checks a number and then steps a full second, so the third step is the one that
    // ends the count. The checks after the loop therefore see the run just released, before the
    // head has moved.
    for (const char* shown : {"3", "2", "1"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(Shown(count.panel));
        EXPECT_EQ(count.counterText->text, shown);
        EXPECT_EQ(eng::Time::TimeScale(), 0);
        EXPECT_FALSE(Gpm().isPaused) << "resuming, not paused: a lost focus pauses again";
        StepSeconds(1.0f);
    }
    EXPECT_FALSE(Shown(count.panel));
    EXPECT_FALSE(count.Counting());
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    EXPECT_EQ(Snake::instance->gameObject->Position().y, y) << "nothing moved during the count";
    Step(10);
    EXPECT_GT(Snake::instance->gameObject->Position().y, y);
}

// Cut short: pausing again keeps the run paused; a run that ends is not left frozen.
TEST_F(MainMenuTest, ACountCutShortLeavesThePauseOrTheEndAsItIs) {
    struct Case {
        const char* name;
        bool pauseAgain;
    };
    for (const Case c : {Case{"paused again", true}, Case{"run ended", false}}) {
        SCOPED_TRACE(c.name);
        PressPlay();
        StepSeconds(0.5f);
        Pause();
        Tap("ResumeButton", PausePage());
        // 1.2 s lands in the second number, with 1.8 s still to count. The 3.0 s step further down
        // outlasts that remainder, so a count that had survived the interruption would have
        // finished and shown itself in the time scale.
        StepSeconds(1.2f);
        ASSERT_TRUE(ResumeCountdown::instance->Counting());
        if (c.pauseAgain)
            Pause();
        else
            Gpm().InstantGameOver();
        StepSeconds(3.0f);
        EXPECT_FALSE(ResumeCountdown::instance->Counting());
        EXPECT_EQ(Gpm().isPaused, c.pauseAgain);
        EXPECT_EQ(eng::Time::TimeScale(), c.pauseAgain ? 0 : 1);
        if (c.pauseAgain) {
            EXPECT_TRUE(Shown(Menu().pausePage));
            // The paused case still has a live run; ending it here lets the next pass start from a
            // finished one, as the other case leaves it.
            Gpm().InstantGameOver();
        }
    }
}

TEST_F(MainMenuTest, HomeFromPauseSavesABetterScoreThenShowsTheMainMenu) {
    PlayerPrefManager::highestScore(5);
    PressPlay();
    GameData::instance->SetScoreDirectly(20);
    Pause();
    Tap("HomeButton", PausePage());
    EXPECT_EQ(PlayerPrefManager::highestScore(), 20);
    EXPECT_EQ(Menu().highScoreText->text, "20");
    EXPECT_TRUE(Shown(Menu().ratePopUp)) << "a new best, not rated yet";
    EXPECT_TRUE(Shown(Menu().mainMenuPage));
    EXPECT_FALSE(Menu().gameOverPage->ActiveSelf());
    EXPECT_FALSE(Menu().pausePage->ActiveSelf());
    EXPECT_FALSE(Gpm().isGameOver);
    EXPECT_FALSE(Gpm().isPaused);
    EXPECT_EQ(eng::Time::TimeScale(), 1);
}

TEST_F(MainMenuTest, RestartFromPauseRaisesGameOverTwiceThenPlaysANewRun) {
    PressPlay();
    GameData::instance->SetScoreDirectly(7);
    Pause();
    // Counting starts after the pause, so the totals hold just what the restart tap raises.
    int gameOvers = 0;
    const int countAtStart = GamePlayManager::gamePlayCount;
    eng::Subscription counting = GamePlayManager::onGameOverEvent.Subscribe([&] { ++gameOvers; });
    int runsStarted = 0;
    // The order is checked inside the handler because the totals read after the tap could not tell
    // whether the second game over came before or after the new run began.
    eng::Subscription starting = GamePlayManager::onPlayModeEvent.Subscribe([&] {
        EXPECT_EQ(gameOvers, 2) << "both game overs come before the new run";
        ++runsStarted;
    });
    Tap("RestartButton", PausePage());
    EXPECT_EQ(gameOvers, 2);
    EXPECT_EQ(runsStarted, 1);
    // The play count goes up by one although game over is raised twice.
    EXPECT_EQ(GamePlayManager::gamePlayCount, countAtStart + 1);
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_FALSE(Gpm().isPaused);
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    EXPECT_EQ(GameData::instance->score, 0);
    EXPECT_TRUE(Shown(Ui().gamePlayPage));
    EXPECT_FALSE(Ui().mainMenuPage->ActiveSelf());
}

// With the field, whose screens the run's diamonds are counted in.
class RunResultsTest : public MainMenuTest {
  protected:
    void SetUp() override {
        // Must be set before the base SetUp runs, since that is where the fixture prepares the
        // scene.
        keepField = true;
        MainMenuTest::SetUp();
    }
};

TEST_F(RunResultsTest, TheGameOverPageHasTheRunsFiguresFromTheMomentTheRunEnds) {
    PlayerPrefManager::highestScore(30);
    PressPlay();
    Spawner::instance->currengtMovingScreen = 4; // three screens past the first
    GameData::instance->SetScoreDirectly(41);
    // This ending shakes first and leaves the page hidden, yet its texts are already filled in.
    // InstantGameOver further down goes straight to the shown page and is what saves the score.
    Gpm().StartGameOver();
    Step(1);
    EXPECT_FALSE(Shown(Menu().gameOverPage)) << "still shaking";
    // So the page's look-ahead can render them; nothing is saved yet.
    EXPECT_EQ(Menu().scoreText->text, "41");
    // The first screen earns nothing, so screen 4 pays for 4 - 1 = 3 screens; at 10 diamonds a
    // screen, for instance, the text would read "+30".
    EXPECT_EQ(Menu().runDiamondText->text, "+" + std::to_string(3 * GameData::instance->diamondsPerScreen));
    EXPECT_EQ(Menu().highScoreText->text, "41") << "the best this run makes";
    // The text above already promises 41 while the stored best is still 30: the figure on the page
    // is a preview until the run's end is saved.
    EXPECT_EQ(PlayerPrefManager::highestScore(), 30);
    GameData::instance->ScoreChange(1); // the block being paid pays on
    EXPECT_EQ(Menu().scoreText->text, "42");
    EXPECT_EQ(Menu().highScoreText->text, "42");

    // The page then shows what the run's end saved: the same figures.
    Gpm().InstantGameOver();
    Step(1);
    EXPECT_TRUE(Shown(Menu().gameOverPage));
    EXPECT_EQ(Menu().scoreText->text, "42");
    EXPECT_EQ(Menu().runDiamondText->text, "+" + std::to_string(3 * GameData::instance->diamondsPerScreen));
    EXPECT_EQ(PlayerPrefManager::highestScore(), 42);
    EXPECT_EQ(Menu().highScoreText->text, "42");
}

// savedAfter is the best expected in the preferences once the run has ended, and popup tells
// whether the rate popup is then up. With a best of 12, a score of 13 is saved either way, but the
// popup comes up only when rated is false.
struct BestCase {
    const char* name;
    int best, score;
    bool rated;
    int savedAfter;
    bool popup;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failures instead of the struct's raw bytes.
void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }

// The fixture already descends from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BestScoreTest : public MainMenuTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(BestScoreTest, OnlyAStrictlyBetterScoreIsSavedAndAsksForARating) {
    const BestCase c = GetParam();
    PlayerPrefManager::highestScore(c.best);
    PlayerPrefManager::isRated(c.rated);
    PressPlay();
    GameData::instance->SetScoreDirectly(c.score);
    Gpm().InstantGameOver();
    Step(1);
    EXPECT_EQ(PlayerPrefManager::highestScore(), c.savedAfter);
    EXPECT_EQ(Menu().highScoreText->text, std::to_string(c.savedAfter));
    EXPECT_EQ(Menu().ratePopUp->ActiveSelf(), c.popup);
    EXPECT_TRUE(Shown(Menu().gameOverPage));
    EXPECT_EQ(Menu().scoreText->text, std::to_string(c.score));
    // In the Equals case savedAfter and score are both 12, so matching the saved best is not
    // enough to earn the badge; 12 > 12 is false and rules it out.
    EXPECT_EQ(Shown(Menu().newBestBadge), c.savedAfter == c.score && c.score > c.best)
        << "NEW BEST only for a run that set one";
}

INSTANTIATE_TEST_SUITE_P(Scores, BestScoreTest,
                         ::testing::Values(BestCase{"Beats", 12, 13, false, 13, true},
                                           BestCase{"Equals", 12, 12, false, 12, false},
                                           BestCase{"BeatsWhenRated", 12, 13, true, 13, false},
                                           BestCase{"Below", 12, 3, false, 12, false}),
                         CaseName());

TEST_F(MainMenuTest, TheNextGameOverAfterANewBestShowsNoBadgeUnlessItSetsOneToo) {
    // A rated player gets no rate popup, which would otherwise come up over the page whose
    // PlayButton is tapped below.
    PlayerPrefManager::isRated(true);
    PlayerPrefManager::highestScore(5);
    PressPlay();
    GameData::instance->SetScoreDirectly(9);
    Gpm().InstantGameOver();
    Step(1);
    ASSERT_TRUE(Shown(Menu().newBestBadge));
    Tap("PlayButton", Menu().gameOverPage.Get());
    Step(1);
    // The first run left 9 as the best, so 4 sets nothing. The badge that run switched on has to
    // be switched off again for this one.
    GameData::instance->SetScoreDirectly(4);
    Gpm().InstantGameOver();
    Step(1);
    EXPECT_TRUE(Shown(Menu().gameOverPage));
    EXPECT_FALSE(Shown(Menu().newBestBadge));
}

TEST_F(MainMenuTest, ThePausePageShowsTheRunsScore) {
    PressPlay();
    GameData::instance->SetScoreDirectly(23);
    Pause();
    ASSERT_TRUE(Shown(Menu().pausePage));
    EXPECT_EQ(Menu().pauseScoreText->text, "23");
    Tap("ResumeButton", PausePage());
    GameData::instance->SetScoreDirectly(31);
    // This pause comes while the resume count is still running, and it must read the score afresh:
    // 31, not the 23 shown by the first pause.
    Pause();
    EXPECT_EQ(Menu().pauseScoreText->text, "31");
}

TEST_F(MainMenuTest, TheGameOverSubPageLeadsToANewRunOrHome) {
    PlayerPrefManager::isRated(true);
    PressPlay();
    Gpm().InstantGameOver();
    Step(1);
    ASSERT_TRUE(Shown(Menu().gameOverPage));
    Tap("HomeButton", Menu().gameOverPage.Get());
    EXPECT_TRUE(Shown(Menu().mainMenuPage));
    EXPECT_FALSE(Gpm().isGameOver);
    // Game over is raised again from the home page, with no run played in between; reopening the
    // outer page then brings back the game-over sub page with its PlayButton.
    Gpm().InstantGameOver();
    Ui().ChangePage(Ui().mainMenuPage);
    Tap("PlayButton", Menu().gameOverPage.Get());
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_TRUE(Shown(Ui().gamePlayPage));
}

// --- Carousel ------------------------------------------------------------------------------------

class CarouselTest : public MainMenuTest {
  protected:
    eng::UIScrollView& View() { return *Menu().snakeScrollRectInMainMenu; }
    // Runs from 0 at the first skin to 1 at the last. Five skins leave four gaps, so one step is 1
    // / 4 = 0.25 and the third skin rests at 0.5.
    float Position() { return View().NormalizedPosition(); }
    void Next() { Tap("NextButton", Menu().mainMenuPage.Get()); }
    void Previous() { Tap("PreviousButton", Menu().mainMenuPage.Get()); }
    // Frames until the scroll has ended (at most a second).
    int Settle() {
        int frames = 0;
        // The limit of 60 frames makes a scroll that never ends fail a later check instead of
        // hanging the test. With no scroll under way the loop is skipped and the result is 0.
        while (!Menu().canScroll && frames < 60) {
            Step(1);
            ++frames;
        }
        // This last frame is not part of the returned count.
        Step(1);
        return frames;
    }
    // The selection lives in three places that must agree: the menu's index, the saved preference,
    // and the images' alpha, which is 1 for the selected skin and 0.6 for the others.
    void ExpectSelected(int skin) {
        EXPECT_EQ(Menu().currentScrollingSnake, skin);
        EXPECT_EQ(PlayerPrefManager::currentSnake(), skin);
        for (int i = 0; i < int(Menu().snakeInMainMenu.size()); ++i)
            EXPECT_FLOAT_EQ(Menu().snakeInMainMenu[size_t(i)]->color.a, i == skin ? 1.0f : 0.6f)
                << "skin " << i;
    }
};

TEST_F(CarouselTest, NextFromTheFirstSkinScrollsAQuarterInAFifthOfASecondAndSelectsTheSecond) {
    ASSERT_EQ(Menu().snakeInMainMenu.size(), 5u);
    // Holds the last skin's index rather than the number of skins: 4 for the five images.
    ASSERT_EQ(Menu().totalSnake, 4);
    Next();
    EXPECT_FALSE(Menu().canScroll) << "scrolling";
    Step(1); // the scroll's first step stands at the start; it moves from the next frame on
    EXPECT_GT(Position(), 0.0f);
    EXPECT_LT(Position(), 0.25f);
    // The 1 is the frame stepped by hand above. At 60 frames a second 0.2 s is 12 frames, and the
    // bounds of 10 and 13 leave room for how the first and last frames are counted.
    const int frames = 1 + Settle();
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 13) << "0.2 s";
    EXPECT_NEAR(Position(), 0.25f, 1e-4f);
    ExpectSelected(1);
}

TEST_F(CarouselTest, TwoQuickPressesMakeOneStep) {
    Next();
    Next(); // two frames later, while the first step still runs
    Settle();
    // The second press is dropped, not queued: had it been kept, the carousel would rest at 0.5.
    EXPECT_NEAR(Position(), 0.25f, 1e-4f);
    ExpectSelected(1);
    Next();
    Settle();
    EXPECT_NEAR(Position(), 0.5f, 1e-4f) << "a press after the step ends moves again";
    ExpectSelected(2);
    Previous();
    Settle();
    EXPECT_NEAR(Position(), 0.25f, 1e-4f);
    ExpectSelected(1);
}

// at is the scroll position set before the press, and next picks the arrow. The positions 0.96 and
// 0.05 stop short of the ends, so the cases also cover the margin in which an arrow is already
// dead.
struct GuardCase {
    const char* name;
    float at;
    bool next;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class CarouselGuardTest : public CarouselTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CarouselGuardTest, ArrowsDoNothingAtTheEnds) {
    const GuardCase c = GetParam();
    View().SetNormalizedPosition(c.at);
    // Read after the position is set, so the final comparison covers just what the press does.
    const int selected = Menu().currentScrollingSnake;
    c.next ? Next() : Previous();
    // Has to come before Settle, which would wait a wrongly started scroll out and leave canScroll
    // true again.
    EXPECT_TRUE(Menu().canScroll) << "no scroll started";
    Settle();
    EXPECT_NEAR(Position(), c.at, 1e-4f);
    EXPECT_EQ(Menu().currentScrollingSnake, selected);
}

INSTANTIATE_TEST_SUITE_P(Ends, CarouselGuardTest,
                         ::testing::Values(GuardCase{"NextAt096", 0.96f, true},
                                           GuardCase{"NextAtLast", 1.0f, true},
                                           GuardCase{"PreviousAt005", 0.05f, false},
                                           GuardCase{"PreviousAtFirst", 0.0f, false}),
                         CaseName());

struct ClampCase {
    const char* name;
    int asked, selected;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class SkinClampTest : public CarouselTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(SkinClampTest, TheSkinNumberIsClampedToTheSkins) {
    // The handler is called directly because the arrows move one skin at a time and stop at the
    // ends, so they cannot ask for -3 or 99. Those become 0 and 4, while 3 stays 3.
    Menu().OnChangeSnakeClicked(GetParam().asked);
    ExpectSelected(GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinClampTest,
                         ::testing::Values(ClampCase{"Negative", -3, 0}, ClampCase{"PastTheLast", 99, 4},
                                           ClampCase{"Inside", 3, 3}),
                         CaseName());

TEST_F(CarouselTest, TheChosenSkinIsTheOneTheNextRunWears) {
    PlayerPrefManager::instance->SetSnakeBought(2); // only an owned skin goes into play
    Next();
    Settle();
    Next();
    Settle();
    PressPlay();
    ASSERT_NE(Snake::instance, nullptr);
    const auto* sr = Snake::instance->_spriteRenderer.Get();
    ASSERT_NE(sr, nullptr);
    ASSERT_NE(sr->sprite, nullptr);
    // Two presses from skin 0 select skin 2, and its head sprite is recognised by the number in
    // its name.
    EXPECT_NE(sr->sprite->name.find("head2"), std::string::npos) << sr->sprite->name;
}

TEST_F(CarouselTest, HidingTheMenuMidScrollStopsItAndShowingItAgainAllowsScrolling) {
    Next();
    ASSERT_FALSE(Menu().canScroll);
    Ui().ChangePage(Ui().settingPage);
    // Twenty frames are more than the 12 or so a scroll takes, so one that kept running behind the
    // settings page would have had time to finish.
    Step(20);
    Ui().ChangePage(Ui().mainMenuPage);
    EXPECT_TRUE(Menu().canScroll);
    EXPECT_FLOAT_EQ(Position(), 0) << "the main-menu sub page starts the carousel at the first skin";
}

// The carousel shows the skin at rest with its neighbours at its sides, and no further.
TEST_F(MainMenuTest, TheCarouselShowsTheNeighboursOfTheSkinAtRest) {
    Step(2);
    auto inView = [&](int skin) {
        const eng::UIFrame view = eng::UIRect::FrameOf(*Menu().snakeScrollRectInMainMenu->gameObject);
        const eng::UIFrame f = eng::UIRect::FrameOf(*Menu().snakeInMainMenu[size_t(skin)]->gameObject);
        // The shared width of the two frames, negative when they lie apart. With a view from 0 to
        // 400 and a skin from 360 to 560 it is 400 - 360 = 40, under a quarter of the skin's 200,
        // so that skin does not count as in view.
        const float overlap = std::min(view.x + view.width, f.x + f.width) - std::max(view.x, f.x);
        return overlap > f.width * 0.25f;
    };
    EXPECT_TRUE(inView(0));
    EXPECT_TRUE(inView(1)) << "the next skin peeks in";
    EXPECT_FALSE(inView(2));
    Menu().OnNext();
    // Half a second outlasts the 0.2 s scroll, so the frames are measured at rest.
    StepSeconds(0.5f);
    ASSERT_EQ(Menu().currentScrollingSnake, 1);
    for (int skin : {0, 1, 2}) EXPECT_TRUE(inView(skin)) << skin;
    EXPECT_FALSE(inView(3));
}

// A run that sets a new best bursts over the badge once, when the game-over page first shows it;
// the burst flies, fades and is gone within a second.
TEST_F(MainMenuTest, ANewBestBurstsOverTheBadgeOnceARun) {
    struct Case {
        const char* name;
        int best, score;
        bool bursts;
    };
    for (const Case c : {Case{"new best", 5, 9, true}, Case{"not a best", 20, 9, false}}) {
        SCOPED_TRACE(c.name);
        // Overwrites what the previous pass saved: the first one leaves 9 as the best, and the
        // second needs a best that 9 cannot beat.
        PlayerPrefManager::highestScore(c.best);
        PlayerPrefManager::isRated(true);
        PressPlay();
        GameData::instance->SetScoreDirectly(c.score);
        Gpm().InstantGameOver();
        Step(1);
        ASSERT_TRUE(Shown(Menu().gameOverPage));
        CelebrationBurst& burst = *Menu().newBestBurst;
        EXPECT_EQ(burst.Playing(), c.bursts);
        if (c.bursts) {
            // Measured one frame after the run's end, when the burst is already playing, so the
            // distance below is what the piece covers in the next 0.3 s.
            const eng::Vec2 start =
                burst.pieces[0]->gameObject->GetComponent<eng::UIRect>()->anchoredPosition;
            StepSeconds(0.3f);
            const eng::Vec2 later =
                burst.pieces[0]->gameObject->GetComponent<eng::UIRect>()->anchoredPosition;
            EXPECT_GT(std::hypot(later.x - start.x, later.y - start.y), 50.0f) << "the pieces fly out";
            EXPECT_TRUE(burst.pieces[0]->gameObject->ActiveInHierarchy());
        }
        StepSeconds(1.0f);
        EXPECT_FALSE(burst.Playing());
        // The pieces must be switched off as well as the burst ended, or they would stay lying on
        // the page.
        EXPECT_FALSE(burst.pieces[0]->gameObject->ActiveSelf());
        // Back from the settings to the same page: no second burst.
        Ui().ChangePage(Ui().settingPage);
        Step(1);
        Ui().ChangePage(Ui().mainMenuPage);
        Step(1);
        EXPECT_FALSE(burst.Playing());
        // Leaves the game-over page so that the next pass presses Play from the main menu, as the
        // first one did.
        Tap("HomeButton", Menu().gameOverPage.Get());
    }
}

} // namespace
