#pragma once
// The services facade: the one place the game asks for ads, notifications, sharing, the leaderboard
// and the store rating. The ad work is the ad controller's, the leaderboard's and the reminder's are
// their own handlers'; what the facade does itself is the rating link and two ways of giving up a
// continue offer. Its other operations exist for callers and scene controls and return at once.
//
// One instance: the first copy wins, a later one removes its own behaviour and leaves its object.
// When first started it schedules the reminder (SheduleNotification) and subscribes to the three
// game events; when destroyed it unsubscribes. It keeps no state between runs.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

class IntegrationManager : public eng::Behaviour {
  public:
    static IntegrationManager* instance;

    // The app's package id in the store (the same value as the ad controller's) and the store
    // page prefix ending in "/store/apps/details?id=". Implementer configuration, set by the scene.
    std::string bundleId;
    std::string storePagePrefix;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Saves isRated, then opens the store page (prefix + bundleId). Each press opens it again.
    void OnRateButtonClick();
    // Gives up the continue offer and ends the run without an ad.
    void ShowInterstitial();
    // Gives up the continue offer; nothing is shown.
    void ShowRewardedAd();

    // Without effect here: the game events' handlers, and the operations whose services are
    // wired elsewhere (the reminder, the share sheet, the leaderboard).
    void ResetVaslues();
    void OnContinue();
    void OnGameOver();
    // Reads the saved notification setting; the reminder itself is scheduled by its own handler.
    void SheduleNotification();
    // Called by the settings page while the notification setting shows off; leaves the reminder.
    void CancelAllNotification();
    // Composes the store link; shares nothing.
    void ShareOnFacebook();
    void ShowLeaderBoard();
    void SubmitScoreToLeaderBoard();

    // The store page of this app: storePagePrefix + bundleId.
    std::string StorePageUrl() const { return storePagePrefix + bundleId; }

  private:
    eng::Subscription _onGameOver, _onContinue, _onPlayMode;
};
