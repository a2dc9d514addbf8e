#pragma once
// The services facade: the one place the game asks for ads, notifications, sharing, the leaderboard
// and the store rating. The ad work is the ad controller's; the leaderboard, the reminder and the
// share sheet are their own handlers', which the facade's operations of those names call. What the
// facade does itself is the rating link and two ways of giving up a continue offer.
//
// One instance: the first copy wins, a later one removes its own behaviour and leaves its object.
// When first started it schedules the reminder (SheduleNotification) and subscribes to the three
// game events; when destroyed it unsubscribes. It keeps no state between runs.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

class NativeShareHandler;

class IntegrationManager : public eng::Behaviour {
  public:
    static IntegrationManager* instance;

    // The app's package id in the store (the same value as the ad controller's) and the store
    // page prefix ending in "/store/apps/details?id=". Implementer configuration, set by the scene.
    std::string bundleId;
    std::string storePagePrefix;
    // The share control's handler, set by the scene.
    eng::Ref<NativeShareHandler> shareHandler;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Saves isRated, then opens the store page (prefix + bundleId). Each press opens it again.
    void OnRateButtonClick();
    // Gives up the continue offer and ends the run without an ad.
    void ShowInterstitial();
    // Gives up the continue offer; nothing is shown.
    void ShowRewardedAd();

    // Without effect: the game events' handlers.
    void ResetVaslues();
    void OnContinue();
    void OnGameOver();
    // Reads the saved notification setting; the reminder itself is scheduled (or, switched off,
    // cancelled) by its own handler at every start.
    void SheduleNotification();
    // Called by the settings page while the notification setting shows off: the pending reminder
    // is cancelled, so a player who switched notifications off gets none.
    void CancelAllNotification();
    // The share handler's share of the store link.
    void ShareOnFacebook();
    // The leaderboard handler's screen (signing in first when signed out), and its score report.
    void ShowLeaderBoard();
    void SubmitScoreToLeaderBoard();

    // The store page of this app: storePagePrefix + bundleId.
    std::string StorePageUrl() const { return storePagePrefix + bundleId; }

  private:
    eng::Subscription _onGameOver, _onContinue, _onPlayMode;
};
