#pragma once
// The ad controller: the game's only link to the ad network. It initialises the network, keeps one
// rewarded video in hand, makes or withholds the continue offer at the ad step of the continue
// decision, and shows the video when the player accepts; earning its reward continues the run.
//
// Every video keeps the handlers attached to it until they are detached from that video: a
// notification detaches handlers from the video that sent it, never from a newer one. A video
// whose handlers were detached is never shown, since its outcome would reach no one.
//
// Only an offer that can be kept: a video that fails to load is requested again (soon while a
// player waits for it, else after a growing pause), one that fails to show is replaced and the HUD
// says there is no video before the run ends, and a close reported before the reward waits a
// moment for it, since ad networks differ in the order of the two.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

class GoogleAdMobController : public eng::Behaviour {
  public:
    // The ad network's published sample rewarded unit, used instead of the live one in test mode.
    static constexpr const char* kSampleRewardedId = "ca-app-pub-3940256099942544/5224354917";

    // The controller: set at creation; a controller created later takes its place.
    static GoogleAdMobController* inst;
    // The unit of every rewarded video: the live unit (configuration, set by the scene), or the
    // sample unit once a controller in test mode has been created.
    static std::string rewardId;

    // The latest rewarded video requested; empty until the network is ready.
    std::shared_ptr<eng::RewardedVideo> rewardedAd;
    // The app's package id in the store (configuration).
    std::string bundleId;
    int showAdAfterGamePlayCount = 2;         // the ad step's count; at least 1
    int showRewardedAdAfterGamePlayCount = 3; // the continue offer's count; at least 1
    bool IsTestMode = false;
    // The reward of the video now showing has been earned.
    bool isWatched = false;

    // Configuration, set by the scene: the test device of the request settings (32 upper-case
    // hexadecimal digits), the second test device of every request (32 hexadecimal digits) and the
    // request's keyword.
    std::string requestSettingsTestDevice;
    std::string adRequestTestDevice;
    std::string keyword;
    // The ad network's client, set by the scene. Without one no video is ever held.
    eng::Ref<eng::AdNetwork> adNetwork;

    // Unscaled seconds a close without the reward waits for a late reward before the run ends.
    static constexpr double kRewardGraceSeconds = 0.5;
    // Unscaled seconds before a failed load is asked again: doubling from the first to the last,
    // and the short one while the offer's WATCH waits for a video.
    static constexpr double kFirstRetrySeconds = 2, kLastRetrySeconds = 60, kWaitingRetrySeconds = 0.5;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The ad step of the continue decision: the rewarded-continue offer, or the end of the run.
    void ShowInterstitialAd();
    // A fresh video of rewardId with the six handlers attached, loading.
    void RequestAndLoadRewardedAd();
    // The offer's watch control: shows the loaded video, or ends the run and requests a fresh one.
    void ShowRewardedAd();
    // A video is loaded, armed and may be shown for the current loss.
    bool RewardedReady() const;
    // At rest with one video loaded and armed: nothing asked for, retried or awaited. Any two
    // controllers at rest behave alike from here on, however they got there.
    bool Settled() const;
    // The offer's WATCH waits for a video: one is asked for now unless one is loading, and a
    // failed load is asked again soon. Ends when a video is shown or the run goes on or ends.
    void WaitForRewarded();
    // A continued run: a fresh video when the lost run's count is one the offer is made on.
    void OnContinue();
    eng::AdRequest CreateAdRequest() const;

    // The network is ready (on whatever thread it says so): the work goes to the game loop.
    void HandleInitCompleteAction(const eng::AdStartStatus& status);
    // The rewarded notifications, each from the video that sent it.
    void OnRewardAdLoaded(const eng::RewardedVideo& sender);
    void OnRewardAdFailedToLoad(const eng::RewardedVideo& sender);
    void OnRewardAdOpening(const eng::RewardedVideo& sender);
    void OnRewardAdFailedToShow(const eng::RewardedVideo& sender);
    void OnRewarded(const eng::RewardedVideo& sender);
    void OnRewardedCancel(const eng::RewardedVideo& sender);
    // Continues the lost run.
    void GiveReward();
    // Detaches the six handlers from that video (a no-op when it has none).
    void RemoveCallBack(const eng::RewardedVideo& ad);
    // Whether the controller's handlers are attached to that video.
    bool HasCallBacks(const eng::RewardedVideo& ad) const;

  private:
    struct Attached {
        std::shared_ptr<eng::RewardedVideo> ad;
        std::array<eng::Subscription, 6> handlers;
    };
    void Attach(const std::shared_ptr<eng::RewardedVideo>& ad);
    void SubscribeOnContinue();

    void ScheduleRetry();

    std::vector<Attached> _attached;
    double _retryAt = -1;   // unscaled time of the next request after a failed load; -1 none
    double _retryDelay = 0; // the pause before the next such request
    bool _waiting = false;  // WATCH waits for a video
    // A close heard before any reward: the video, and the unscaled time the run ends at unless
    // its reward comes first.
    const eng::RewardedVideo* _closedUnrewarded = nullptr;
    double _closedEndsAt = 0;
    eng::Subscription _onContinue;
    bool _started = false;
};
