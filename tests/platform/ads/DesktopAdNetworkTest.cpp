// The desktop ad network on a bare engine: its start completes on the game loop after the worker,
// every notification comes in a later frame than the call that caused it, a video stops the game
// clock and earns its reward only when watched to the end, and the failure settings are honoured.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/DesktopAdNetwork.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineFixture.h"
#include "support/CaseNames.h"

namespace {

// Gives each test a network with known delays and a log of notifications. Each entry is a name and
// a frame number, such as loaded@12, so a test can check both the order and the frame in which
// something was heard.
class DesktopAdNetworkTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        network = GetScene().CreateObject("AdNetwork")->AddComponent<eng::DesktopAdNetwork>();
        // At 60 frames a second these settings mean no start delay, 30 frames for a load and 120
        // for a video; the step counts in the tests are chosen around them.
        network->settings.startSeconds = 0;
        network->settings.loadSeconds = 0.5f;
        network->settings.videoSeconds = 2;
        page = GetScene().CreateObject("VideoPage");
        // The page starts hidden, so a test that finds it active knows that Show did it.
        page->SetActive(false);
        network->videoPage = page;
        Step(1);
    }

    // A video with every notification written into `notes` as it arrives, with its frame.
    std::shared_ptr<eng::RewardedVideo> Video() {
        auto video = network->CreateRewardedVideo("ca-app-pub-0000000000000000/0000000000");
        // Builds one handler for each event. The name is captured as a pointer, which is sound
        // because only string literals are passed in.
        auto note = [this](const char* what) {
            return [this, what] {
                notes.push_back(std::string(what) + "@" + std::to_string(eng::Time::FrameCount()));
            };
        };
        // The subscriptions are kept in the fixture, so they outlast this function and also a
        // video that a test drops early.
        subs.push_back(video->loaded.Subscribe(note("loaded")));
        subs.push_back(video->failedToLoad.Subscribe(note("failedToLoad")));
        subs.push_back(video->opening.Subscribe(note("opening")));
        subs.push_back(video->failedToShow.Subscribe(note("failedToShow")));
        subs.push_back(video->earnedReward.Subscribe(note("earnedReward")));
        subs.push_back(video->closed.Subscribe(note("closed")));
        return video;
    }
    std::string At(const char* what, long frame) const {
        return std::string(what) + "@" + std::to_string(frame);
    }
    std::shared_ptr<eng::RewardedVideo> Loaded() {
        auto video = Video();
        video->Load({});
        // 40 frames cover the 30-frame load with room to spare. The notes are then cleared, so a
        // caller sees only what follows its own Show.
        Step(40);
        EXPECT_TRUE(video->IsLoaded());
        notes.clear();
        return video;
    }

    // The network and page belong to the scene. Once a test destroys the network's object, this
    // pointer must not be used again.
    eng::DesktopAdNetwork* network = nullptr;
    eng::GameObject* page = nullptr;
    std::vector<std::string> notes;
    std::vector<eng::Subscription> subs;
};

TEST_F(DesktopAdNetworkTest, StartCompletesOnTheGameLoopAfterItsDelayAndHandsWorkToTheNextFrame) {
    // A second network is used because the fixture's own has no start delay.
    auto* later = GetScene().CreateObject("Later")->AddComponent<eng::DesktopAdNetwork>();
    later->settings.startSeconds = 0.25f;
    const auto loop = std::this_thread::get_id();
    long completedAt = -1, workAt = -1;
    bool onLoop = false;
    later->Initialise([&](const eng::AdStartStatus&) {
        completedAt = eng::Time::FrameCount();
        onLoop = std::this_thread::get_id() == loop;
        // Work queued from inside the completion must wait for the next frame instead of joining
        // the queue being run, hence completedAt + 1 below.
        later->RunOnGameLoop([&] { workAt = eng::Time::FrameCount(); });
    });
    const long asked = eng::Time::FrameCount();
    // A quarter second is 15 frames: after 14 nothing may have happened, and the next two steps
    // take in the fifteenth.
    Step(14);
    EXPECT_EQ(completedAt, -1) << "not before a quarter second of the loop's clock";
    Step(2);
    EXPECT_EQ(completedAt, asked + 15) << "the first frame at which the delay has passed";
    EXPECT_TRUE(onLoop);
    EXPECT_TRUE(later->Initialised());
    Step(1);
    EXPECT_EQ(workAt, completedAt + 1);
}

TEST_F(DesktopAdNetworkTest, WorkHandedOverFromAnotherThreadRunsOnTheLoop) {
    bool ran = false;
    // The join comes before the first check, so the other thread has finished and a false there
    // shows that the work was queued, not run by the caller. It also keeps the two threads from
    // touching ran at once.
    std::thread([&] { network->RunOnGameLoop([&] { ran = true; }); }).join();
    EXPECT_FALSE(ran);
    Step(1);
    EXPECT_TRUE(ran);
}

TEST_F(DesktopAdNetworkTest, ALoadIsHeardAfterItsDelayNeverInsideTheCall) {
    // A delay of 0 is the hardest case: the outcome is ready at once and must still wait for the
    // next frame, so that a caller is never called back in the middle of Load.
    network->settings.loadSeconds = 0;
    auto video = Video();
    const long asked = eng::Time::FrameCount();
    video->Load({});
    EXPECT_TRUE(notes.empty());
    Step(1);
    EXPECT_EQ(notes, std::vector<std::string>{At("loaded", asked + 1)});
    EXPECT_TRUE(video->IsLoaded());

    network->settings.loadSeconds = 0.5f;
    auto slow = Video();
    slow->Load({});
    // Half a second is 30 frames, so 29 are too few and 31 are enough.
    Step(29);
    EXPECT_FALSE(slow->IsLoaded());
    Step(2);
    EXPECT_TRUE(slow->IsLoaded());
}

TEST_F(DesktopAdNetworkTest, AWatchedVideoStopsTheClockThenEarnsItsRewardAndCloses) {
    network->SetPauseWhileCovered(true);
    auto video = Loaded();
    const double gameTime = eng::Time::Now();
    // Show does not move the frame on, so opening is due at shown + 1, while the page and the time
    // scale change within the call.
    const long shown = eng::Time::FrameCount();
    video->Show();
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(page->ActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 0);
    // Halfway through the 120 frames. The video has to be timed by a clock that ignores the time
    // scale, or it would stop itself and never end.
    Step(60);
    EXPECT_EQ(eng::Time::Now(), gameTime) << "the game clock stands under the video";
    EXPECT_EQ(notes, std::vector<std::string>{At("opening", shown + 1)});
    // 60 + 70 = 130 frames, past the end of the video.
    Step(70);
    EXPECT_FALSE(page->ActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    ASSERT_EQ(notes.size(), 3u);
    // The text before the frame number is 13 characters long for earnedReward@ and 7 for closed@;
    // what follows is the frame, compared below.
    EXPECT_EQ(notes[1].substr(0, 13), "earnedReward@");
    EXPECT_EQ(notes[2].substr(0, 7), "closed@");
    EXPECT_EQ(notes[1].substr(13), notes[2].substr(7)) << "reward and close in one frame, in order";
    EXPECT_FALSE(video->IsLoaded()) << "a video is shown once";
}

TEST_F(DesktopAdNetworkTest, ClosedEarlyItEarnsNothing) {
    auto video = Loaded();
    video->Show();
    // 30 of 120 frames, so opening has been heard and the reward is still far off.
    Step(30);
    network->CloseVideo();
    // The video stops showing within the call, but closed is heard only in the next frame, making
    // two notes with opening.
    EXPECT_FALSE(network->VideoShowing());
    Step(1);
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes.back().substr(0, 7), "closed@");
    // More than a full video length, so a reward timer left running would show itself.
    Step(200);
    EXPECT_EQ(notes.size(), 2u) << "no reward later either";
}

struct FailureCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*configure)(eng::DesktopAdSettings&);
    std::vector<std::string> heard; // notification names, in order
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DesktopAdFailureTest : public DesktopAdNetworkTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DesktopAdFailureTest, EachFailureSettingTakesItsPath) {
    const FailureCase& c = GetParam();
    c.configure(network->settings);
    auto video = Video();
    video->Load({});
    Step(40);
    // Show is called even after a failed load. That is why the two load failures expect
    // failedToShow as well: asking for a video that isn't there must be answered, not ignored.
    video->Show();
    Step(200);
    std::vector<std::string> heard;
    // Cuts the frame number off, so loaded@31 becomes loaded and only the order is compared.
    for (const auto& n : notes) heard.push_back(n.substr(0, n.find('@')));
    EXPECT_EQ(heard, c.heard);
    EXPECT_FALSE(network->VideoShowing());
    // Whichever path was taken, the game clock must be running again afterwards.
    EXPECT_EQ(eng::Time::TimeScale(), 1);
}

// Rates of 0 and 1 leave nothing to chance, so each row has one possible outcome. The last row
// changes no setting and shows the full successful path for comparison.
INSTANTIATE_TEST_SUITE_P(
    Settings, DesktopAdFailureTest,
    ::testing::Values(FailureCase{"NoFill",
                                  [](eng::DesktopAdSettings& s) { s.fillRate = 0; },
                                  {"failedToLoad", "failedToShow"}},
                      FailureCase{"LoadFails",
                                  [](eng::DesktopAdSettings& s) { s.loadFailureRate = 1; },
                                  {"failedToLoad", "failedToShow"}},
                      FailureCase{"ShowFails",
                                  [](eng::DesktopAdSettings& s) { s.showFailureRate = 1; },
                                  {"loaded", "failedToShow"}},
                      FailureCase{"ViewerClosesEarly",
                                  [](eng::DesktopAdSettings& s) { s.closeBeforeRewardRate = 1; },
                                  {"loaded", "opening", "closed"}},
                      FailureCase{"NoneAtAll",
                                  [](eng::DesktopAdSettings&) {},
                                  {"loaded", "opening", "earnedReward", "closed"}}),
    CaseName());

TEST_F(DesktopAdNetworkTest, AHalfFillRateIsDrawnFromTheNetworksOwnSeed) {
    network->settings.fillRate = 0.5f;
    // With no load delay, a single frame settles all 40 loads.
    network->settings.loadSeconds = 0;
    std::vector<std::shared_ptr<eng::RewardedVideo>> videos;
    for (int i = 0; i < 40; ++i) {
        videos.push_back(Video());
        videos.back()->Load({});
    }
    Step(1);
    int filled = 0;
    for (auto& v : videos) filled += v->IsLoaded() ? 1 : 0;
    // About 20 of 40 should fill. The bounds accept 9 to 31, wide enough for an uneven draw but
    // not for a rate treated as 0 or 1.
    EXPECT_GT(filled, 8);
    EXPECT_LT(filled, 32);
}

TEST_F(DesktopAdNetworkTest, ADroppedVideoAndAGoneNetworkAreHarmless) {
    auto video = Video();
    video->Load({});
    // The test lets go of the video while its load is still pending, so the network has to cope
    // with an outcome that has no taker.
    video.reset();
    Step(40); // its outcome reaches no one
    auto kept = Loaded();
    kept->Show();
    // Destroyed while the video is showing: the clock must be released, and the test still holds a
    // video whose network is gone.
    eng::Destroy(network->gameObject);
    Step(1);
    EXPECT_EQ(eng::Time::TimeScale(), 1) << "the clock runs again when the network goes mid-video";
    // Both calls must return quietly without reaching for the destroyed network, and the last
    // frame gives anything they queued a chance to run.
    kept->Show();
    kept->Load({});
    Step(1);
}

} // namespace
