// The ad controller in the real scene with the desktop ad network: start-up, the requests, the
// offer and its answers, every failure path, and the faults that used to leave a run hanging.
// Timings and failures are the network's settings; nothing is stood in for.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Time.h"
#include "platform/ui/UIText.h"
#include "services/AdFixture.h"
#include "support/CaseNames.h"

namespace {

// --- Start-up and requests ---------------------------------------------------------------------

class AdStartTest : public AdFixture {
  protected:
    // A quarter of a second is about 15 frames, long enough to look at the controller before the
    // network has started.
    void ConfigureAds(eng::DesktopAdSettings& s) override { s.startSeconds = 0.25f; }
};

TEST_F(AdStartTest, InitialisesWithItsSettingsThenRequestsOnTheNextFrame) {
    eng::DesktopAdNetwork& network = AdNetwork();
    EXPECT_TRUE(network.PauseWhileCovered());
    EXPECT_EQ(network.RequestSettings().childDirected, eng::ChildDirectedTreatment::Unspecified);
    EXPECT_EQ(network.RequestSettings().testDeviceIds,
              (std::vector<std::string>{"SIMULATOR", config.services.ads.requestSettingsTestDevice}));
    // Nothing may be requested while the network is still starting, so there is no video object
    // yet either.
    EXPECT_FALSE(Logged("Initialization complete"));
    EXPECT_EQ(Ads().rewardedAd, nullptr);
    while (!network.Initialised()) Step(1);
    EXPECT_FALSE(Logged("Initialization complete")) << "handed to the next frame";
    Step(1);
    // Looks up the line's place in the log, not just its presence, because the request must be the
    // very next thing logged.
    const auto complete = std::find(logLines.begin(), logLines.end(), "Initialization complete");
    ASSERT_NE(complete, logLines.end());
    // Makes sure there is a following line before it is read.
    ASSERT_NE(complete + 1, logLines.end());
    EXPECT_EQ(*(complete + 1), kRequesting);
    ASSERT_NE(Ads().rewardedAd, nullptr);
    EXPECT_EQ(Ads().rewardedAd->UnitId(), config.services.ads.rewardedAdUnitId);

    const eng::AdRequest& r = network.LastRequest();
    // The request carries its own test device, set apart from the one in the network-wide settings
    // checked above.
    EXPECT_EQ(r.testDevices,
              (std::vector<std::string>{"SIMULATOR", config.services.ads.adRequestTestDevice}));
    EXPECT_EQ(r.keywords, std::vector<std::string>{config.services.ads.keyword});
    EXPECT_FALSE(r.childDirected);
    EXPECT_EQ(r.extras, (std::vector<std::pair<std::string, std::string>>{{"color_bg", "9B30FF"}}));
    WaitForLoadedAd();
    Step(1); // heard in the frame after
    EXPECT_EQ(CountLogged("Reward video Ad Load success."), 1);
}

TEST_F(AdStartTest, ALaterControllerTakesThePlaceOfTheFirst) {
    GoogleAdMobController* first = GoogleAdMobController::inst;
    auto* second = GetScene().CreateObject("Second")->AddComponent<GoogleAdMobController>();
    EXPECT_EQ(GoogleAdMobController::inst, second);
    EXPECT_NE(first, second);
    Step(1);
    EXPECT_EQ(GoogleAdMobController::inst, second);
}

class AdNeverReadyTest : public AdFixture {
  protected:
    // An hour's start-up is far longer than the test runs, so the network stays unready
    // throughout.
    void ConfigureAds(eng::DesktopAdSettings& s) override { s.startSeconds = 3600; }
};

TEST_F(AdNeverReadyTest, TheFirstLossBeforeTheNetworkIsReadyEndsAtOnce) {
    PressPlay();
    // Play count 0 goes through the ad step, since 0 is a multiple of both default counts.
    ASSERT_EQ(GamePlayManager::gamePlayCount, 0);
    LoseAt(0);
    EXPECT_FALSE(Offered());
    EXPECT_TRUE(Over());
    // A run ended without the ad step keeps this flag, so a cleared flag shows which path was
    // taken.
    EXPECT_FALSE(Gpm().canBeRewarded) << "the ad step ended it";
    EXPECT_FALSE(Logged(kRequesting));
    EXPECT_EQ(gameOvers, 1);
}

// --- The offer and its answers ----------------------------------------------------------------

TEST_F(AdFixture, AWatchedVideoContinuesTheRunOnceAndItsCloseChangesNothing) {
    WaitForLoadedAd();
    LoseAt(0);
    ASSERT_TRUE(Offered());
    // Keeps hold of the video being shown, because the controller replaces its own with a fresh
    // one after the reward.
    const auto shown = Ads().rewardedAd;
    Watch();
    EXPECT_TRUE(AdNetwork().VideoShowing());
    EXPECT_FALSE(Gpm().canBeRewarded) << "used once asked to show";
    // The video lasts one second, so two seconds cover the showing and its reward.
    StepSeconds(2);
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(gameOvers, 0);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Ads().isWatched);
    EXPECT_EQ(CountLogged("Reward video Ad Open."), 1);
    EXPECT_EQ(CountLogged("Reward video Ad success give reward."), 1);
    EXPECT_NE(Ads().rewardedAd, shown) << "a fresh video after the reward";
    EXPECT_FALSE(Ads().HasCallBacks(*shown));

    // A close of the rewarded showing, however late, continues nothing and ends nothing.
    Ads().OnRewardedCancel(*shown);
    // Long enough for the offer's countdown to have run out, had it still been going.
    StepSeconds(6);
    EXPECT_TRUE(Logged("Reward video Ad Close."));
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(gameOvers, 0);
    EXPECT_TRUE(Playing());
    // The count was set to 0 for this loss, so 1 means that it was raised exactly once.
    EXPECT_EQ(GamePlayManager::gamePlayCount, 1);
}

struct NotReadyCase {
    const char* name;
    void (*configure)(eng::DesktopAdSettings&);
    // Set on the network once WATCH has been pressed (a video that will come, or not).
    void (*afterWatch)(eng::DesktopAdSettings&);
    bool continues;
};
void PrintTo(const NotReadyCase& c, std::ostream* os) { *os << c.name; }

class AdNotReadyTest : public AdFixture, public ::testing::WithParamInterface<NotReadyCase> {
  protected:
    void ConfigureAds(eng::DesktopAdSettings& s) override { GetParam().configure(s); }
};

// WATCH before any video is ready waits for one within the countdown; if none comes the popup
// says so, and only then does the run end.
TEST_P(AdNotReadyTest, AcceptingWaitsForAVideoWithinTheCountdown) {
    const NotReadyCase& c = GetParam();
    Step(40); // the first request has been made, and has failed or is still loading
    ASSERT_NE(Ads().rewardedAd, nullptr);
    ASSERT_FALSE(Ads().rewardedAd->IsLoaded());
    LoseAt(0);
    ASSERT_TRUE(Offered()) << "a requested video, loaded or not, is enough for the offer";
    Watch();
    c.afterWatch(AdNetwork().settings);
    EXPECT_FALSE(Logged(kNotReady));
    EXPECT_TRUE(Offered()) << "the popup waits";
    EXPECT_EQ(gameOvers, 0);
    StepSeconds(8);
    EXPECT_EQ(continues, c.continues ? 1 : 0);
    EXPECT_EQ(gameOvers, c.continues ? 0 : 1) << "ended once";
    EXPECT_EQ(c.continues ? Playing() : Over(), true);
    EXPECT_EQ(Logged("Reward video Ad Open."), c.continues);
}

class AdNoVideoTest : public AdNotReadyTest {};

TEST_P(AdNoVideoTest, WhenNoneComesThePopupSaysSoBeforeTheRunEnds) {
    Step(40);
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    ASSERT_TRUE(StepUntil([&] { return Hud().NoVideoShown(); }, 6 * 60));
    EXPECT_EQ(Hud().rewardedHintText->text, "No video available");
    EXPECT_FALSE(Shown(Hud().watchButton));
    EXPECT_EQ(gameOvers, 0) << "the run has not ended yet";
    StepSeconds(GamePlayUI::kNoVideoSeconds + 0.1f);
    EXPECT_TRUE(Over());
    EXPECT_EQ(gameOvers, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Network, AdNotReadyTest,
    ::testing::Values(NotReadyCase{"StillLoading", [](eng::DesktopAdSettings& s) { s.loadSeconds = 60; },
                                   [](eng::DesktopAdSettings&) {}, false},
                      NotReadyCase{"LoadFailed", [](eng::DesktopAdSettings& s) { s.fillRate = 0; },
                                   [](eng::DesktopAdSettings&) {}, false},
                      NotReadyCase{"LoadFailedThenFills", [](eng::DesktopAdSettings& s) { s.fillRate = 0; },
                                   [](eng::DesktopAdSettings& s) { s.fillRate = 1; }, true}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Network, AdNoVideoTest,
    ::testing::Values(NotReadyCase{"StillLoading", [](eng::DesktopAdSettings& s) { s.loadSeconds = 60; },
                                   [](eng::DesktopAdSettings&) {}, false},
                      NotReadyCase{"LoadFailed", [](eng::DesktopAdSettings& s) { s.fillRate = 0; },
                                   [](eng::DesktopAdSettings&) {}, false}),
    CaseName());

// One way for a showing to end without a reward, with the log line that tells it from the others.
struct LostShowingCase {
    const char* name;
    void (*configure)(eng::DesktopAdSettings&);
    bool tapClose; // the viewer taps the video page's close control
    const char* message;
};
void PrintTo(const LostShowingCase& c, std::ostream* os) { *os << c.name; }

class AdLostShowingTest : public AdFixture, public ::testing::WithParamInterface<LostShowingCase> {
  protected:
    void ConfigureAds(eng::DesktopAdSettings& s) override {
        // Three seconds leave room for the tap on the close control at one second. The case's own
        // settings are applied afterwards and may override this.
        s.videoSeconds = 3;
        GetParam().configure(s);
    }
};

TEST_P(AdLostShowingTest, EndsTheRunOnceWithoutAContinue) {
    const LostShowingCase& c = GetParam();
    WaitForLoadedAd();
    LoseAt(0);
    ASSERT_TRUE(Offered());
    const auto shown = Ads().rewardedAd;
    Watch();
    if (c.tapClose) {
        StepSeconds(1);
        ASSERT_TRUE(AdNetwork().VideoShowing());
        // The button is looked for within the video's page, which belongs to the network and not
        // to the game's HUD.
        eng::GameObject* page = AdNetwork().videoPage.Get();
        Tap("CloseVideoButton", page);
    }
    StepSeconds(6);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_EQ(continues, 0);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_TRUE(Over());
    EXPECT_FALSE(AdNetwork().VideoShowing());
    // The network is set to pause the game while a video covers it, so a lost showing must also
    // give the time scale back.
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    // The controller must have let go of the lost video, so that nothing it reports later can
    // touch the next run.
    EXPECT_FALSE(Ads().HasCallBacks(*shown));
}

INSTANTIATE_TEST_SUITE_P(
    Network, AdLostShowingTest,
    ::testing::Values(
        LostShowingCase{"ShowFails", [](eng::DesktopAdSettings& s) { s.showFailureRate = 1; }, false,
                        "Reward video Ad Fail to show."},
        LostShowingCase{"ViewerClosesEarly", [](eng::DesktopAdSettings& s) { s.closeBeforeRewardRate = 1; },
                        false, "Reward video Ad Close."},
        LostShowingCase{"CloseControl", [](eng::DesktopAdSettings&) {}, true, "Reward video Ad Close."}),
    CaseName());

TEST_F(AdFixture, AVideoWhoseHandlersWereDetachedIsNeverShown) {
    WaitForLoadedAd();
    // As after a failed show: the network may still call it loaded, but no one would hear it.
    const auto detached = Ads().rewardedAd;
    Ads().RemoveCallBack(*detached);
    ASSERT_TRUE(detached->IsLoaded());
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    EXPECT_FALSE(AdNetwork().VideoShowing());
    EXPECT_NE(Ads().rewardedAd, detached) << "a fresh video is asked for at once";
    StepSeconds(3);
    EXPECT_TRUE(detached->IsLoaded()) << "never shown";
    EXPECT_EQ(continues, 1) << "the fresh one was";
}

// --- Only an offer that can be kept ---------------------------------------------------------------

struct FaultCase {
    const char* name;
    void (*configure)(eng::DesktopAdSettings&);
    bool continues;
    bool saysNoVideo; // the popup says "No video available" before the run ends
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

struct OrderCase {
    const char* name;
    bool closedBeforeReward;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class AdFaultTest : public AdFixture, public ::testing::WithParamInterface<std::tuple<FaultCase, OrderCase>> {
  protected:
    void ConfigureAds(eng::DesktopAdSettings& s) override {
        std::get<0>(GetParam()).configure(s);
        s.closedBeforeReward = std::get<1>(GetParam()).closedBeforeReward;
    }
};

// Each fault rate of the desktop network, in each order of the close and reward notifications: a
// watched video continues the run exactly once, anything else ends it once, never in silence.
TEST_P(AdFaultTest, EveryOfferEndsInAContinueOrAWordToThePlayer) {
    const FaultCase& c = std::get<0>(GetParam());
    StepSeconds(1);
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    bool saidNoVideo = false;
    for (int i = 0; i < 10 * 60; ++i) {
        saidNoVideo = saidNoVideo || Hud().NoVideoShown();
        Step(1);
    }
    EXPECT_EQ(continues, c.continues ? 1 : 0);
    EXPECT_EQ(gameOvers, c.continues ? 0 : 1);
    EXPECT_EQ(c.continues ? Playing() : Over(), true);
    EXPECT_EQ(saidNoVideo, c.saysNoVideo);
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    EXPECT_FALSE(AdNetwork().VideoShowing());
}

// A failure is followed by a fresh request, so the next offer can be kept once the network
// delivers again.
class AdFaultRecoveryTest : public AdFaultTest {};

TEST_P(AdFaultRecoveryTest, AfterAFaultTheNextOfferIsKept) {
    StepSeconds(1);
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    StepSeconds(10);
    ASSERT_TRUE(Over());
    AdNetwork().settings = eng::DesktopAdSettings{};
    AdNetwork().settings.loadSeconds = 0.5f;
    AdNetwork().settings.videoSeconds = 1;
    AdNetwork().settings.closedBeforeReward = std::get<1>(GetParam()).closedBeforeReward;
    StepSeconds(70); // the longest pause between retries after failed loads
    LoseAt(3);
    ASSERT_TRUE(Offered());
    Watch();
    StepSeconds(3);
    EXPECT_EQ(continues, 1);
    EXPECT_TRUE(Playing());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AdFaultTest,
    ::testing::Combine(
        ::testing::Values(
            FaultCase{"Fills", [](eng::DesktopAdSettings&) {}, true, false},
            FaultCase{"NoFill", [](eng::DesktopAdSettings& s) { s.fillRate = 0; }, false, true},
            FaultCase{"LoadFails", [](eng::DesktopAdSettings& s) { s.loadFailureRate = 1; }, false, true},
            FaultCase{"ShowFails", [](eng::DesktopAdSettings& s) { s.showFailureRate = 1; }, false, true},
            FaultCase{"ClosedEarly", [](eng::DesktopAdSettings& s) { s.closeBeforeRewardRate = 1; }, false,
                      false}),
        ::testing::Values(OrderCase{"RewardThenClose", false}, OrderCase{"CloseThenReward", true})),
    [](const ::testing::TestParamInfo<std::tuple<FaultCase, OrderCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

INSTANTIATE_TEST_SUITE_P(
    Faults, AdFaultRecoveryTest,
    ::testing::Combine(
        ::testing::Values(
            FaultCase{"NoFill", [](eng::DesktopAdSettings& s) { s.fillRate = 0; }, false, true},
            FaultCase{"LoadFails", [](eng::DesktopAdSettings& s) { s.loadFailureRate = 1; }, false, true},
            FaultCase{"ShowFails", [](eng::DesktopAdSettings& s) { s.showFailureRate = 1; }, false, true},
            FaultCase{"ClosedEarly", [](eng::DesktopAdSettings& s) { s.closeBeforeRewardRate = 1; }, false,
                      false}),
        ::testing::Values(OrderCase{"RewardThenClose", false}, OrderCase{"CloseThenReward", true})),
    [](const ::testing::TestParamInfo<std::tuple<FaultCase, OrderCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST_F(AdFixture, AFailedShowWithTheHudOffScreenStillEndsTheRun) {
    WaitForLoadedAd();
    AdNetwork().settings.showFailureRate = 1;
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    // The HUD's page goes before the failure is heard: it can run no routine to end the run.
    gameOvers = 0;
    Ui().gamePlayPage->SetActive(false);
    StepSeconds(3);
    EXPECT_TRUE(Logged("Reward video Ad Fail to show."));
    EXPECT_EQ(gameOvers, 1);
    EXPECT_TRUE(Over());
}

TEST_F(AdFixture, AFailedLoadIsAskedAgainWithoutAnOffer) {
    AdNetwork().settings.fillRate = 0;
    Ads().RequestAndLoadRewardedAd();
    const int requests = CountLogged(kRequesting);
    StepSeconds(AdNetwork().settings.loadSeconds + 0.2f);
    ASSERT_GT(CountLogged("Reward video Ad Load Fail."), 0);
    StepSeconds(float(GoogleAdMobController::kFirstRetrySeconds) + 0.1f);
    EXPECT_EQ(CountLogged(kRequesting), requests + 1) << "asked again after a pause";
    AdNetwork().settings.fillRate = 1;
    StepSeconds(float(GoogleAdMobController::kFirstRetrySeconds * 2) + 1);
    ASSERT_TRUE(Ads().rewardedAd->IsLoaded()) << "the network delivers again";
    const int settled = CountLogged(kRequesting);
    StepSeconds(120);
    EXPECT_EQ(CountLogged(kRequesting), settled) << "a loaded video is not asked for again";
}

// A network that reports the close a few frames before the reward still continues the run.
TEST_F(AdFixture, ACloseBeforeTheRewardStillContinuesTheRun) {
    WaitForLoadedAd();
    LoseAt(0);
    ASSERT_TRUE(Offered());
    const auto shown = Ads().rewardedAd;
    Watch();
    StepSeconds(2); // the video plays out; the network has raised both notes
    ASSERT_EQ(continues, 1);
    gameOvers = 0;
    continues = 0;
    // The same two notes again for a fresh showing, the close first and the reward 4 frames on.
    LoseAt(3);
    ASSERT_TRUE(Offered());
    const auto second = Ads().rewardedAd;
    ASSERT_TRUE(second->IsLoaded());
    Watch();
    AdNetwork().CloseVideo(); // unrewarded close, as a network that is slow with the reward tells it
    Step(1);
    ASSERT_TRUE(Logged("Reward video Ad Close."));
    Step(3);
    EXPECT_EQ(gameOvers, 0) << "not ended while the reward may still come";
    second->earnedReward.Raise();
    Step(1);
    EXPECT_EQ(continues, 1);
    StepSeconds(2);
    EXPECT_EQ(gameOvers, 0);
    EXPECT_TRUE(Playing());
    EXPECT_NE(shown, second);
}

// --- Faults that used to hang a run -------------------------------------------------------------

TEST_F(AdFixture, AnOldVideosLateLoadFailureLeavesTheFreshOneArmed) {
    WaitForLoadedAd();
    // An old request that will fail late, then a fresh one that loads first.
    AdNetwork().settings.loadFailureRate = 1;
    // The first request is set to fail after 2 s and the second to load after 0.25 s, so the
    // failure arrives when the fresh video is already in place.
    AdNetwork().settings.loadSeconds = 2;
    Ads().RequestAndLoadRewardedAd();
    AdNetwork().settings.loadFailureRate = 0;
    AdNetwork().settings.loadSeconds = 0.25f;
    Ads().RequestAndLoadRewardedAd();
    // Long enough for both answers, the load at 0.25 s and the failure at 2 s.
    StepSeconds(3);
    ASSERT_TRUE(Logged("Reward video Ad Load Fail."));
    // The late failure may detach only the video it belongs to. Without handlers on the fresh one,
    // its reward would go unheard.
    ASSERT_TRUE(Ads().HasCallBacks(*Ads().rewardedAd));
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    StepSeconds(2);
    EXPECT_EQ(continues, 1) << "the fresh video's reward was heard";
    EXPECT_TRUE(Playing());
}

class AdInstantTest : public AdFixture {
  protected:
    // Replaces the base settings instead of adding to them, so loading and showing take no time at
    // all. With both counts at 1, every loss goes through the ad step and is offered.
    void Configure(SceneConfig& c) override {
        c.services.desktopAds.loadSeconds = 0;
        c.services.desktopAds.videoSeconds = 0;
        c.ads.showAdAfterGamePlayCount = 1;
        c.ads.showRewardedAdAfterGamePlayCount = 1;
    }
};

TEST_F(AdInstantTest, AContinueFromANetworkThatAnswersAtOnceDoesNotHangTheNextLoss) {
    WaitForLoadedAd();
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    Step(2);
    ASSERT_EQ(continues, 1);
    // The first offer's countdown would have expired by now. If it had outlived its popup, it
    // would have ended the continued run.
    StepSeconds(6);
    EXPECT_TRUE(Playing()) << "the offer's countdown went with the popup";
    EXPECT_EQ(gameOvers, 0);

    // The continued run's own loss (count 1): a fresh offer, left unanswered, ends it.
    WaitForLoadedAd();
    // LoseAt is not used here, since it would reset the count of game overs and the play count
    // that the continue has left.
    Gpm().StartGameOver();
    for (int i = 0; i < 300 && !Offered(); ++i) Step(1);
    ASSERT_TRUE(Offered());
    // The tap on the first offer must not carry over, or this offer would pass for one already
    // answered.
    EXPECT_FALSE(Hud().isRewardedClicked);
    StepSeconds(6);
    EXPECT_TRUE(Over());
    EXPECT_EQ(gameOvers, 1);
}

TEST_F(AdFixture, ContinuesAreStillHeardAfterTheControllerIsHiddenAndShownAgain) {
    WaitForLoadedAd();
    // Hiding and showing the controller turns its components off and on again, and its listening
    // for continues has to survive that.
    Ads().gameObject->SetActive(false);
    Step(1);
    Ads().gameObject->SetActive(true);
    Step(1);
    // A continue of a lost run whose count the offer is made on asks for a fresh video.
    PressPlay();
    gameOvers = 0;
    // 3 is a multiple of the rewarded count but not of the other, so the offer is due without the
    // ad step.
    GamePlayManager::gamePlayCount = 3;
    // The loss is set by hand, with no game-over sequence, so the only request that can follow
    // comes from the continue.
    Gpm().isGameOver = true;
    const int requests = CountLogged(kRequesting);
    Gpm().CallContinueGame();
    // No step lies between the call and this check, so the request must be made during the
    // continue itself.
    EXPECT_EQ(CountLogged(kRequesting), requests + 1);
}

// --- Test mode ----------------------------------------------------------------------------------

struct UnitCase {
    const char* name;
    bool testMode;
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class AdUnitTest : public AdFixture, public ::testing::WithParamInterface<UnitCase> {
  protected:
    void Configure(SceneConfig& c) override {
        AdFixture::Configure(c);
        c.ads.IsTestMode = GetParam().testMode;
        // Makes the first loss and any later one due for an offer, whatever the other count is.
        c.ads.showRewardedAdAfterGamePlayCount = 1;
    }
};

TEST_P(AdUnitTest, EveryRequestUsesOneUnit) {
    const std::string want =
        GetParam().testMode ? GoogleAdMobController::kSampleRewardedId : config.services.ads.rewardedAdUnitId;
    // The id is static and chosen from the mode at start-up, so it is checked before any video is
    // looked at.
    EXPECT_EQ(GoogleAdMobController::rewardId, want);
    std::vector<std::string> units;
    WaitForLoadedAd();
    // Units are gathered from three moments: the first load, the video that follows a reward, and
    // a request made directly. A path with an id of its own would show up as an odd one out.
    units.push_back(Ads().rewardedAd->UnitId());
    LoseAt(0);
    Watch(); // shown, rewarded: two more requests
    StepSeconds(2);
    ASSERT_EQ(continues, 1);
    units.push_back(Ads().rewardedAd->UnitId());
    Ads().RequestAndLoadRewardedAd();
    units.push_back(Ads().rewardedAd->UnitId());
    for (const auto& u : units) EXPECT_EQ(u, want);
}

INSTANTIATE_TEST_SUITE_P(Mode, AdUnitTest,
                         ::testing::Values(UnitCase{"Live", false}, UnitCase{"TestMode", true}), CaseName());

} // namespace
