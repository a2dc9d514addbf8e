// The ad controller in the real scene with the desktop ad network: start-up, the requests, the
// offer and its answers, every failure path, and the faults that used to leave a run hanging.
// Timings and failures are the network's settings; nothing is stood in for.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Time.h"
#include "services/AdFixture.h"
#include "support/CaseNames.h"

namespace {

// --- Start-up and requests ---------------------------------------------------------------------

class AdStartTest : public AdFixture {
  protected:
    void ConfigureAds(eng::DesktopAdSettings& s) override { s.startSeconds = 0.25f; }
};

TEST_F(AdStartTest, InitialisesWithItsSettingsThenRequestsOnTheNextFrame) {
    eng::DesktopAdNetwork& network = AdNetwork();
    EXPECT_TRUE(network.PauseWhileCovered());
    EXPECT_EQ(network.RequestSettings().childDirected, eng::ChildDirectedTreatment::Unspecified);
    EXPECT_EQ(network.RequestSettings().testDeviceIds,
              (std::vector<std::string>{"SIMULATOR", config.services.ads.requestSettingsTestDevice}));
    EXPECT_FALSE(Logged("Initialization complete"));
    EXPECT_EQ(Ads().rewardedAd, nullptr);
    while (!network.Initialised()) Step(1);
    EXPECT_FALSE(Logged("Initialization complete")) << "handed to the next frame";
    Step(1);
    const auto complete = std::find(logLines.begin(), logLines.end(), "Initialization complete");
    ASSERT_NE(complete, logLines.end());
    ASSERT_NE(complete + 1, logLines.end());
    EXPECT_EQ(*(complete + 1), kRequesting);
    ASSERT_NE(Ads().rewardedAd, nullptr);
    EXPECT_EQ(Ads().rewardedAd->UnitId(), config.services.ads.rewardedAdUnitId);

    const eng::AdRequest& r = network.LastRequest();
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
    void ConfigureAds(eng::DesktopAdSettings& s) override { s.startSeconds = 3600; }
};

TEST_F(AdNeverReadyTest, TheFirstLossBeforeTheNetworkIsReadyEndsAtOnce) {
    PressPlay();
    ASSERT_EQ(GamePlayManager::gamePlayCount, 0);
    LoseAt(0);
    EXPECT_FALSE(Offered());
    EXPECT_TRUE(Over());
    EXPECT_FALSE(Gpm().canBeRewarded) << "the ad step ended it";
    EXPECT_FALSE(Logged(kRequesting));
    EXPECT_EQ(gameOvers, 1);
}

// --- The offer and its answers ----------------------------------------------------------------

TEST_F(AdFixture, AWatchedVideoContinuesTheRunOnceAndItsCloseChangesNothing) {
    WaitForLoadedAd();
    LoseAt(0);
    ASSERT_TRUE(Offered());
    const auto shown = Ads().rewardedAd;
    Watch();
    EXPECT_TRUE(AdNetwork().VideoShowing());
    EXPECT_FALSE(Gpm().canBeRewarded) << "used once asked to show";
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
    StepSeconds(6);
    EXPECT_TRUE(Logged("Reward video Ad Close."));
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(gameOvers, 0);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(GamePlayManager::gamePlayCount, 1);
}

struct NotReadyCase {
    const char* name;
    void (*configure)(eng::DesktopAdSettings&);
};
void PrintTo(const NotReadyCase& c, std::ostream* os) { *os << c.name; }

class AdNotReadyTest : public AdFixture, public ::testing::WithParamInterface<NotReadyCase> {
  protected:
    void ConfigureAds(eng::DesktopAdSettings& s) override { GetParam().configure(s); }
};

TEST_P(AdNotReadyTest, AcceptingEndsTheRunAndRequestsAFreshVideo) {
    Step(40); // the first request has been made, and has failed or is still loading
    ASSERT_NE(Ads().rewardedAd, nullptr);
    ASSERT_FALSE(Ads().rewardedAd->IsLoaded());
    const auto before = Ads().rewardedAd;
    const int requests = CountLogged(kRequesting);
    LoseAt(0);
    ASSERT_TRUE(Offered()) << "a requested video, loaded or not, is enough for the offer";
    Watch();
    EXPECT_TRUE(Logged(kNotReady));
    EXPECT_EQ(CountLogged(kRequesting), requests + 1);
    EXPECT_NE(Ads().rewardedAd, before);
    EXPECT_FALSE(Gpm().canBeRewarded);
    StepSeconds(6);
    EXPECT_TRUE(Over());
    EXPECT_EQ(gameOvers, 1) << "the countdown adds no second game over";
    EXPECT_EQ(continues, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Network, AdNotReadyTest,
    ::testing::Values(NotReadyCase{"StillLoading", [](eng::DesktopAdSettings& s) { s.loadSeconds = 60; }},
                      NotReadyCase{"LoadFailed", [](eng::DesktopAdSettings& s) { s.fillRate = 0; }}),
    CaseName());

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
        eng::GameObject* page = AdNetwork().videoPage.Get();
        Tap("CloseVideoButton", page);
    }
    StepSeconds(6);
    EXPECT_TRUE(Logged(c.message));
    EXPECT_EQ(continues, 0);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_TRUE(Over());
    EXPECT_FALSE(AdNetwork().VideoShowing());
    EXPECT_EQ(eng::Time::TimeScale(), 1);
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
    Ads().RemoveCallBack(*Ads().rewardedAd);
    ASSERT_TRUE(Ads().rewardedAd->IsLoaded());
    LoseAt(0);
    ASSERT_TRUE(Offered());
    Watch();
    EXPECT_FALSE(AdNetwork().VideoShowing());
    EXPECT_TRUE(Logged(kNotReady));
    StepSeconds(1);
    EXPECT_TRUE(Over());
}

// --- Faults that used to hang a run -------------------------------------------------------------

TEST_F(AdFixture, AnOldVideosLateLoadFailureLeavesTheFreshOneArmed) {
    WaitForLoadedAd();
    // An old request that will fail late, then a fresh one that loads first.
    AdNetwork().settings.loadFailureRate = 1;
    AdNetwork().settings.loadSeconds = 2;
    Ads().RequestAndLoadRewardedAd();
    AdNetwork().settings.loadFailureRate = 0;
    AdNetwork().settings.loadSeconds = 0.25f;
    Ads().RequestAndLoadRewardedAd();
    StepSeconds(3);
    ASSERT_TRUE(Logged("Reward video Ad Load Fail."));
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
    StepSeconds(6);
    EXPECT_TRUE(Playing()) << "the offer's countdown went with the popup";
    EXPECT_EQ(gameOvers, 0);

    // The continued run's own loss (count 1): a fresh offer, left unanswered, ends it.
    WaitForLoadedAd();
    Gpm().StartGameOver();
    for (int i = 0; i < 300 && !Offered(); ++i) Step(1);
    ASSERT_TRUE(Offered());
    EXPECT_FALSE(Hud().isRewardedClicked);
    StepSeconds(6);
    EXPECT_TRUE(Over());
    EXPECT_EQ(gameOvers, 1);
}

TEST_F(AdFixture, ContinuesAreStillHeardAfterTheControllerIsHiddenAndShownAgain) {
    WaitForLoadedAd();
    Ads().gameObject->SetActive(false);
    Step(1);
    Ads().gameObject->SetActive(true);
    Step(1);
    // A continue of a lost run whose count the offer is made on asks for a fresh video.
    PressPlay();
    gameOvers = 0;
    GamePlayManager::gamePlayCount = 3;
    Gpm().isGameOver = true;
    const int requests = CountLogged(kRequesting);
    Gpm().CallContinueGame();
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
        c.ads.showRewardedAdAfterGamePlayCount = 1;
    }
};

TEST_P(AdUnitTest, EveryRequestUsesOneUnit) {
    const std::string want =
        GetParam().testMode ? GoogleAdMobController::kSampleRewardedId : config.services.ads.rewardedAdUnitId;
    EXPECT_EQ(GoogleAdMobController::rewardId, want);
    std::vector<std::string> units;
    WaitForLoadedAd();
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
