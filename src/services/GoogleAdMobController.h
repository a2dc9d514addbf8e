#pragma once
// The ad controller. Until the ad client is wired in, it behaves as a client that never
// initialised: no rewarded ad is ever held, so the ad step ends the run.
#include "platform/engine/Behaviour.h"

class GoogleAdMobController : public eng::Behaviour {
  public:
    static GoogleAdMobController* inst;

    int showAdAfterGamePlayCount = 2;
    int showRewardedAdAfterGamePlayCount = 3;
    bool hasRewardedAd = false; // a rewarded ad has been requested (loaded or not)
    bool rewardedAdLoaded = false;
    bool isWatched = false;

    void Awake() override;
    void OnDestroy() override;

    // The ad step of the continue decision: the rewarded-continue offer, or the end of the run.
    void ShowInterstitialAd();
    // The popup's watch control: shows the loaded rewarded ad, or ends the run.
    void ShowRewardedAd();
    void RequestAndLoadRewardedAd();
};
