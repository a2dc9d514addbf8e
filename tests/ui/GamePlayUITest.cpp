// The HUD on the real scene, read from its drawn controls: the progress-bar slots, each bar in the
// first free slot, and the rewarded-continue offer with its five-second countdown.
#include <string>
#include <utility>
#include <vector>

#include "app/Assets.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "powerups/MagnetEffect.h"
#include "services/GoogleAdMobController.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"

namespace {

// Each test starts with Play already pressed and the HUD page up. The slot helpers read the lists
// the HUD draws from, and use at(), so a wrong index throws instead of reading past the end.
class GamePlayUITest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        PressPlay();
        ASSERT_TRUE(Shown(Ui().gamePlayPage));
        ASSERT_GE(Hud().SlotCount(), 3) << "the shipped scene has three slots";
    }
    bool SlotShown(int i) { return Hud().progressBarContainer.at(size_t(i))->ActiveSelf(); }
    float Fill(int i) { return Hud().progressBarImage.at(size_t(i))->fillAmount; }
    eng::SpriteRef Icon(int i) { return Hud().progressingObjImage.at(size_t(i))->sprite; }

    // Everything the slots show, to see that a call changed nothing.
    std::vector<std::pair<bool, float>> Slots() {
        // Fills are later compared exactly, which works because a slot that nobody touched keeps
        // the very same float.
        std::vector<std::pair<bool, float>> v;
        v.reserve(size_t(Hud().SlotCount()));
        for (int i = 0; i < Hud().SlotCount(); ++i) v.emplace_back(SlotShown(i), Fill(i));
        return v;
    }

    // Member initialisers run when the fixture is constructed, before SetUp has built the engine
    // and scene.
    eng::SpriteRef magnet = Assets::Sprite("sprites/powerups/magnet.svg", 1, 1);
    eng::SpriteRef liquid = Assets::Sprite("sprites/powerups/liquid.svg", 1, 1);
    eng::SpriteRef bomb = Assets::Sprite("sprites/powerups/bomb.svg", 1, 1);
};

// Bar 0 is kept running while bar 1 is released, so the third bar must go into the gap at 1 and
// not into slot 2.
TEST_F(GamePlayUITest, SlotsAreHandedOutFirstFreeFirst) {
    EXPECT_EQ(Hud().AddToProgressBar(magnet), 0);
    EXPECT_TRUE(SlotShown(0));
    EXPECT_EQ(Fill(0), 1);
    EXPECT_EQ(Icon(0), magnet);
    Hud().SetProgressBar(0, 0.5f);

    EXPECT_EQ(Hud().AddToProgressBar(liquid), 1) << "while bar 0 still runs";
    EXPECT_TRUE(SlotShown(1));
    EXPECT_EQ(Icon(1), liquid);
    Hud().SetProgressBar(1, 0.3f);
    // Zero is the release signal: it hides the slot, sets the image back to 1 for its next user
    // and lowers the count of bars in use from 2 to 1.
    Hud().SetProgressBar(1, 0);
    EXPECT_FALSE(SlotShown(1));
    EXPECT_EQ(Fill(1), 1) << "a released bar is refilled";
    EXPECT_EQ(Hud().currentProgrssingImage, 1);

    EXPECT_EQ(Hud().AddToProgressBar(bomb), 1) << "slot 1 again";
    EXPECT_EQ(Icon(1), bomb);
    EXPECT_TRUE(SlotShown(0));
    EXPECT_FLOAT_EQ(Fill(0), 0.5f) << "the first bar is untouched";
}

// One bar is left at 0.4 so that a stray write would show. With three slots the indices tried are
// -1, 3 and 8: below the range, just past its end and well beyond it.
TEST_F(GamePlayUITest, IndicesOutsideTheSlotsChangeNothing) {
    Hud().AddToProgressBar(magnet);
    Hud().SetProgressBar(0, 0.4f);
    const auto before = Slots();
    for (int i : {-1, Hud().SlotCount(), Hud().SlotCount() + 5}) {
        Hud().SetProgressBar(i, 0.25f);
        Hud().SetProgressBar(i, 0);
        Hud().DeActivateProgressBar(i);
        Hud().ActivateProgressBar(i);
    }
    EXPECT_EQ(Slots(), before);
    EXPECT_EQ(Hud().currentProgrssingImage, 1);
}

// The release depends on the value being exactly 0, not on it being small, so an effect has to
// finish with a real 0 to give its slot back.
TEST_F(GamePlayUITest, OnlyExactlyZeroReleasesABar) {
    ASSERT_EQ(Hud().AddToProgressBar(magnet), 0);
    Hud().SetProgressBar(0, 0.0001f);
    EXPECT_TRUE(SlotShown(0)) << "nearly empty stays up";
    EXPECT_FLOAT_EQ(Fill(0), 0.0001f);
    EXPECT_EQ(Hud().currentProgrssingImage, 1);
    Hud().SetProgressBar(0, 0);
    EXPECT_FALSE(SlotShown(0));
    EXPECT_EQ(Fill(0), 1);
    EXPECT_EQ(Hud().currentProgrssingImage, 0);
    // The slot is already free here; a second release must not take the count from 0 to -1.
    Hud().DeActivateProgressBar(0);
    EXPECT_EQ(Hud().currentProgrssingImage, 0) << "never below 0";
}

// A full HUD answers -1 and leaves the running bars, their icons and the count as they were, so
// callers must be ready to run without a bar.
TEST_F(GamePlayUITest, WithEverySlotInUseNoBarIsHandedOut) {
    const int n = Hud().SlotCount();
    for (int i = 0; i < n; ++i) ASSERT_EQ(Hud().AddToProgressBar(magnet), i);
    const auto before = Slots();
    EXPECT_EQ(Hud().AddToProgressBar(bomb), -1);
    EXPECT_EQ(Slots(), before);
    EXPECT_EQ(Hud().currentProgrssingImage, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(Icon(i), magnet);
    Hud().SetProgressBar(-1, 0); // the caller's "no bar" is harmless
    EXPECT_EQ(Slots(), before);
}

// One way of clearing the HUD. The function is a plain pointer, so the lambdas in the table cannot
// capture anything and get the fixture as an argument.
struct ResetCase {
    const char* name;
    void (*reset)(GamePlayUITest&);
};
// gtest finds PrintTo through the namespace of its argument, so it has to stay beside ResetCase.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

// TapPlayAgain is public because a lambda in the case table, which is not a member, calls it.
class GamePlayUIResetTest : public GamePlayUITest, public ::testing::WithParamInterface<ResetCase> {
  public:
    void TapPlayAgain() {
        Gpm().InstantGameOver();
        // This frame comes between the game over and the tap, so the game-over page has had a step
        // before its button is pressed.
        Step(1);
        Tap("PlayButton", Menu().gameOverPage.Get());
        Step(1);
    }
};

// Two bars at 0.7 and 0.2 make both hiding and refilling visible; a reset that only hid the slots
// would leave those fills behind.
TEST_P(GamePlayUIResetTest, EveryBarHiddenAndRefilledAndTheCountAtZero) {
    Hud().AddToProgressBar(magnet);
    Hud().AddToProgressBar(liquid);
    Hud().SetProgressBar(0, 0.7f);
    Hud().SetProgressBar(1, 0.2f);
    GetParam().reset(*this);
    for (int i = 0; i < Hud().SlotCount(); ++i) {
        EXPECT_FALSE(SlotShown(i)) << i;
        EXPECT_EQ(Fill(i), 1) << i;
    }
    EXPECT_EQ(Hud().currentProgrssingImage, 0);
    EXPECT_FALSE(Hud().rewardedPopUP->ActiveSelf());
    EXPECT_TRUE(Hud().pauseButton->ActiveSelf());
}

// NextRun casts the base fixture to GamePlayUIResetTest. That is valid because the only caller
// passes *this from a test of that class.
INSTANTIATE_TEST_SUITE_P(
    Resets, GamePlayUIResetTest,
    ::testing::Values(
        ResetCase{"ResetValues", [](GamePlayUITest&) { GamePlayUI::instance->ResetValues(); }},
        ResetCase{"ContinueGame", [](GamePlayUITest&) { GamePlayUI::instance->ContinueGame(); }},
        ResetCase{"NextRun", [](GamePlayUITest& t) { static_cast<GamePlayUIResetTest&>(t).TapPlayAgain(); }},
        ResetCase{"Continue",
                  [](GamePlayUITest&) {
                      GamePlayManager::instance->isGameOver = false;
                      GamePlayManager::instance->CallContinueGame();
                  }}),
    CaseName());

// --- Rewarded-continue offer -------------------------------------------------------------------

class CountdownTest : public GamePlayUITest {
  protected:
    void SetUp() override {
        GamePlayUITest::SetUp();
        // Every continue decision makes the offer.
        auto& ads = *GoogleAdMobController::inst;
        ads.showAdAfterGamePlayCount = 1;
        ads.showRewardedAdAfterGamePlayCount = 1;
        // Short videos, so a continue comes within the seconds the tests step.
        AdNetwork().settings.videoSeconds = 0.5f;
        // Requests a video only if none exists yet, so one already held by the controller is kept.
        if (!ads.rewardedAd) ads.RequestAndLoadRewardedAd();
        // The event is static while the handler writes to this fixture, so TearDown must drop the
        // subscription before the fixture is destroyed.
        _gameOvers = GamePlayManager::onGameOverEvent.Subscribe([this] { ++gameOvers; });
    }
    void TearDown() override {
        _gameOvers.Reset();
        GamePlayUITest::TearDown();
    }
    // The loss, through the game-over sequence, up to the frame the popup comes up.
    void Lose() {
        // The wait is capped at 300 frames, 5 seconds, so a popup that never comes fails the test
        // instead of hanging it. A failed ASSERT leaves only Lose; the calling test goes on.
        Gpm().StartGameOver();
        for (int i = 0; i < 300 && !Shown(Hud().rewardedPopUP); ++i) Step(1);
        ASSERT_TRUE(Shown(Hud().rewardedPopUP));
    }
    std::string Counter() { return Hud().rewardedCounterText->text; }

    int gameOvers = 0;

  private:
    eng::Subscription _gameOvers;
};

TEST_F(CountdownTest, UnansweredItCountsFiveToZeroASecondApartThenEndsTheRunOnce) {
    Lose();
    // Pairs each text with the frame on which it was first seen, starting with the one already up.
    // The cap of 10 ends the loop if the popup never closes.
    std::vector<std::pair<std::string, long>> shown{{Counter(), eng::Time::FrameCount()}};
    while (Shown(Hud().rewardedPopUP) && shown.size() < 10) {
        Step(1);
        if (Counter() != shown.back().first) shown.emplace_back(Counter(), eng::Time::FrameCount());
    }
    // Six entries: 5, 4, 3, 2, 1 and 0, so entry i reads 5 - i.
    ASSERT_EQ(shown.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shown[size_t(i)].first, std::to_string(5 - i));
    for (int i = 1; i < 6; ++i) {
        // A text can change only on a frame. Sixty steps of 1/60 s make a second, and float
        // rounding can leave the sum just short of it, which costs one more frame.
        const long frames = shown[size_t(i)].second - shown[size_t(i - 1)].second;
        EXPECT_GE(frames, 60) << "at least a second before " << shown[size_t(i)].first;
        EXPECT_LE(frames, 61);
    }
    EXPECT_EQ(gameOvers, 1);
    EXPECT_FALSE(Hud().rewardedPopUP->ActiveSelf());
    EXPECT_TRUE(Shown(Menu().gameOverPage));
    StepSeconds(3);
    EXPECT_EQ(gameOvers, 1) << "once";
}

// Each second the countdown shows ticks once (5 to 1; 0 ends the offer), on the HUD's own source.
TEST_F(CountdownTest, EverySecondShownTicksOnce) {
    Lose();
    auto ticking = [&] {
        auto* source = Hud().gameObject->GetComponent<eng::AudioSource>();
        return source && source->IsPlaying();
    };
    std::vector<std::string> ticksAt;
    bool was = false;
    // The limit of 400 frames is about 6.7 seconds, longer than the whole countdown.
    for (int i = 0; i < 400 && Shown(Hud().rewardedPopUP); ++i) {
        const bool now = ticking();
        // Counts the frame where the sound starts, not the frames it lasts. Because was begins as
        // false, a tick already playing when the popup comes up is recorded as 5. Two ticks
        // running into each other would count as one.
        if (now && !was) ticksAt.push_back(Counter());
        was = now;
        Step(1);
    }
    EXPECT_EQ(ticksAt, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
}

// adLoaded sets the scene up, continues is the expected outcome.
struct AcceptCase {
    const char* name;
    bool adLoaded;
    bool continues;
};
void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class CountdownAcceptTest : public CountdownTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(CountdownAcceptTest, AcceptingAtTwoClosesThePopupAndTheCountdownEndsNothing) {
    const AcceptCase c = GetParam();
    // A loaded video, or one whose load failed (no fill).
    if (!c.adLoaded) {
        // The fill rate has to be 0 before the new request is made, since that request is the one
        // meant to fail.
        AdNetwork().settings.fillRate = 0;
        GoogleAdMobController::inst->RequestAndLoadRewardedAd();
    }
    // Waits out the network's load time plus 6 frames, so the request has been settled either way
    // before the run is lost.
    StepSeconds(AdNetwork().settings.loadSeconds + 0.1f);
    ASSERT_EQ(GoogleAdMobController::inst->rewardedAd->IsLoaded(), c.adLoaded);
    Lose();
    // The text 2 is due about 3 seconds in, some 180 frames, so the cap of 400 is reached only if
    // the countdown is stuck.
    for (int i = 0; i < 400 && Counter() != "2"; ++i) Step(1);
    ASSERT_EQ(Counter(), "2");
    Tap("WatchButton", Hud().rewardedPopUP.Get());
    Step(1);
    if (c.continues) {
        EXPECT_FALSE(Hud().rewardedPopUP->ActiveSelf());
        StepSeconds(4); // past where the countdown would have ended the run
        EXPECT_EQ(gameOvers, 0);
        EXPECT_FALSE(Gpm().isGameOver);
        EXPECT_TRUE(Gpm().isGameStart);
        EXPECT_TRUE(Shown(Ui().gamePlayPage));
    } else {
        // No video: the popup waits for one to the end of the countdown, says none came, and
        // then the run ends, once.
        EXPECT_TRUE(Hud().rewardedPopUP->ActiveSelf());
        EXPECT_EQ(Hud().rewardedHintText->text, GamePlayUI::kWaitingText);
        EXPECT_EQ(gameOvers, 0);
        ASSERT_TRUE(StepUntil([&] { return Hud().NoVideoShown(); }, 200));
        // The message that no video came does not end the run by itself; the game over follows
        // after kNoVideoSeconds, which the step below covers with a small margin.
        EXPECT_EQ(gameOvers, 0);
        EXPECT_FALSE(Hud().watchButton->ActiveSelf());
        StepSeconds(GamePlayUI::kNoVideoSeconds + 0.1f);
        EXPECT_FALSE(Logged("Rewarded ad is not ready yet."));
        EXPECT_EQ(gameOvers, 1);
        EXPECT_TRUE(Shown(Menu().gameOverPage));
        StepSeconds(3);
        EXPECT_EQ(gameOvers, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CountdownAcceptTest,
                         ::testing::Values(AcceptCase{"AdLoaded", true, true},
                                           AcceptCase{"NoAd", false, false}),
                         CaseName());

TEST_F(CountdownTest, AContinueDuringTheCountdownStopsItWithThePopup) {
    // A network that grants the reward inside the show call continues the run before the
    // countdown next runs: the continued run must not be ended when it would have reached 0.
    Lose();
    Gpm().CallContinueGame();
    EXPECT_FALSE(Hud().rewardedPopUP->ActiveSelf());
    // Six seconds is more than the full five-second countdown, so one still running would have
    // ended the run by now.
    StepSeconds(6);
    EXPECT_EQ(gameOvers, 0);
    EXPECT_TRUE(Gpm().isGameStart);
    EXPECT_FALSE(Hud().isRewardedClicked);
}

TEST_F(CountdownTest, NoThanksEndsTheRunAtOnceAsTheCountdownRunningOutWould) {
    Lose();
    // 72 frames: past the change to 4 at about frame 60 and well before the change to 3 at about
    // 120.
    StepSeconds(1.2f);
    ASSERT_EQ(Counter(), "4");
    Tap("NoThanksButton", Hud().rewardedPopUP.Get());
    EXPECT_EQ(gameOvers, 1);
    EXPECT_FALSE(Hud().rewardedPopUP->ActiveSelf());
    EXPECT_TRUE(Shown(Menu().gameOverPage));
    EXPECT_FALSE(Gpm().isGameStart);
    StepSeconds(6);
    EXPECT_EQ(gameOvers, 1) << "the countdown adds no second game over";
}

TEST_F(CountdownTest, AGameOverDuringTheCountdownHidesThePopupAndStopsIt) {
    Lose();
    Gpm().InstantGameOver();
    // No frame is stepped between the call and this check, so the event has to be raised inside
    // InstantGameOver itself.
    EXPECT_EQ(gameOvers, 1);
    EXPECT_FALSE(Hud().rewardedPopUP->ActiveSelf());
    EXPECT_TRUE(Shown(Menu().gameOverPage));
    StepSeconds(6);
    EXPECT_EQ(gameOvers, 1) << "the countdown stopped with the HUD page";
}

// --- Bars of effects in play --------------------------------------------------------------------

class BarsInPlayTest : public CountdownTest {
  protected:
    // The magnet outlives two liquids.
    void Configure(SceneConfig& c) override { c.magnetEffect.lifeTime = 12.0f; }
    // Both parts are needed: the flag says the effect is on, and a number other than -1 says it
    // was given a slot.
    bool LiquidRunning() { return Gpm().isAfterGameContinueEffect && Gpm().progressBarNumber != -1; }
    // Counts the magnet effects present in the scene, which tells a running magnet apart from a
    // bar that was merely left on screen.
    int Areas() {
        std::vector<MagnetEffect*> all;
        GetScene().FindAll(all);
        return int(all.size());
    }
};

// The liquid takes slot 0 and the magnet slot 1. When the liquid ends, slot 0 is free while 1 is
// busy, so a second liquid must get 0 again. A slot chosen by the number of running bars would be
// 1 and would overwrite the magnet's.
TEST_F(BarsInPlayTest, ABarThatEndsFreesItsSlotAndTheNextBarTakesIt) {
    Lay(ObjType::liquidPowerUP, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return LiquidRunning(); }));
    EXPECT_EQ(Gpm().progressBarNumber, 0);
    Lay(ObjType::magnet, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return MagnetEffect::progressBarNumber != -1; }));
    EXPECT_EQ(MagnetEffect::progressBarNumber, 1);

    ASSERT_TRUE(StepUntil([&] { return !Gpm().isAfterGameContinueEffect; }, 400)) << "the liquid ends";
    EXPECT_FALSE(Hud().ProgressBarShown(0));
    EXPECT_TRUE(Hud().ProgressBarShown(1));
    Lay(ObjType::liquidPowerUP, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return LiquidRunning(); }));
    EXPECT_EQ(Gpm().progressBarNumber, 0) << "the free slot, not the magnet's";

    ASSERT_TRUE(StepUntil([&] { return !Gpm().isAfterGameContinueEffect; }, 400));
    Step(2);
    ASSERT_EQ(Areas(), 1) << "the magnet still runs";
    EXPECT_TRUE(Hud().ProgressBarShown(1)) << "and its bar with it";
    // The magnet's bar has kept draining through both liquids; a release or a reset would have put
    // it back to 1.
    EXPECT_LT(Hud().ProgressBarFill(1), 0.6f);
}

TEST_F(BarsInPlayTest, AMagnetThatOutlivesAContinueShowsItsOwnBarBesideTheSafeModes) {
    Lay(ObjType::magnet, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return MagnetEffect::progressBarNumber != -1; }));
    // The video must be loaded before the loss, otherwise the Watch button leaves the popup
    // waiting instead of continuing the run.
    ASSERT_TRUE(StepUntil([] {
        const auto& ad = GoogleAdMobController::inst->rewardedAd;
        return ad && ad->IsLoaded();
    })) << "a video in hand";
    Lose();
    Tap("WatchButton", Hud().rewardedPopUP.Get());
    ASSERT_TRUE(StepUntil([&] { return Gpm().isGameStart; })) << "the reward continues the run";
    ASSERT_EQ(Areas(), 1);
    // Read after the continue, not before: a continue clears the HUD's bars, so an index
    // remembered from earlier need not be the magnet's any more.
    const int magnetSlot = MagnetEffect::progressBarNumber;
    EXPECT_NE(magnetSlot, -1);
    Step(2);
    EXPECT_TRUE(Hud().ProgressBarShown(magnetSlot));

    // A liquid in the continue's safe mode gets a bar of its own.
    Lay(ObjType::liquidPowerUP, 1.5f);
    ASSERT_TRUE(StepUntil([&] { return Gpm().progressBarNumber != -1; }));
    // Two effects must not share a slot: each would overwrite the other's fill, and the first to
    // reach 0 would hide the bar of the one still running.
    EXPECT_NE(Gpm().progressBarNumber, magnetSlot);
    Step(2);
    EXPECT_TRUE(Hud().ProgressBarShown(magnetSlot));
    EXPECT_TRUE(Hud().ProgressBarShown(Gpm().progressBarNumber));
}

} // namespace
