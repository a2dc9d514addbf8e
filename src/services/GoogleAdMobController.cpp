#include "services/GoogleAdMobController.h"

#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "ui/GamePlayUI.h"

GoogleAdMobController* GoogleAdMobController::inst = nullptr;

void GoogleAdMobController::Awake() {
    if (inst && inst != this) {
        eng::Destroy(gameObject);
        return;
    }
    inst = this;
}

void GoogleAdMobController::OnDestroy() {
    if (inst == this) inst = nullptr;
}

void GoogleAdMobController::ShowInterstitialAd() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    const bool rewardedRun = showRewardedAdAfterGamePlayCount > 0 &&
                             GamePlayManager::gamePlayCount % showRewardedAdAfterGamePlayCount == 0;
    if (gpm->canBeRewarded && hasRewardedAd && rewardedRun && GamePlayUI::instance) {
        GamePlayUI::instance->ShowRewardedAdPopUp();
        return;
    }
    gpm->canBeRewarded = false;
    gpm->InstantGameOver();
}

void GoogleAdMobController::ShowRewardedAd() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    isWatched = false;
    if (gpm->canBeRewarded && hasRewardedAd && rewardedAdLoaded) {
        // The desktop stand-in "shows" the ad and grants its reward at once.
        gpm->canBeRewarded = false;
        isWatched = true;
        eng::Log::Info("Reward video Ad success give reward.");
        gpm->CallContinueGame();
        return;
    }
    gpm->InstantGameOver();
    eng::Log::Info("Rewarded ad is not ready yet.");
    RequestAndLoadRewardedAd();
    gpm->canBeRewarded = false;
}

void GoogleAdMobController::RequestAndLoadRewardedAd() {
    // No ad network on this platform yet: the request never yields an ad.
}
