/*
 * Passes requests on to the objects that carry them out, looking up each target at the moment of
 * the call, so an absent manager or handler turns the request into a no-op. The three
 * subscriptions made in Start last until OnDestroy and lead to empty handlers. Both ad operations
 * clear GamePlayManager's canBeRewarded; only ShowInterstitial also ends the run.
 */
#include "services/IntegrationManager.h"

#include <string>

#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"
#include "services/LeaderboardHandler.h"
#include "services/NativeShareHandler.h"
#include "services/PushHandler.h"

IntegrationManager* IntegrationManager::instance = nullptr;

void IntegrationManager::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void IntegrationManager::Start() {
    SheduleNotification();
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
    _onContinue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { OnContinue(); });
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetVaslues(); });
}

void IntegrationManager::OnDestroy() {
    _onGameOver.Reset();
    _onContinue.Reset();
    _onPlayMode.Reset();
    // A rejected copy is destroyed too, while instance names the first one; the comparison keeps
    // that one registered.
    if (instance == this) instance = nullptr;
}

void IntegrationManager::OnRateButtonClick() {
    // Saved before the store page opens, so the flag is set whether or not the player comes back
    // or leaves a rating.
    PlayerPrefManager::isRated(true);
    eng::Platform::OpenURL(StorePageUrl());
}

void IntegrationManager::ShowInterstitial() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    // Cleared first, so that whatever InstantGameOver sets off already finds the offer withdrawn.
    gpm->canBeRewarded = false;
    gpm->InstantGameOver();
}

void IntegrationManager::ShowRewardedAd() {
    if (auto* gpm = GamePlayManager::instance) gpm->canBeRewarded = false;
}

void IntegrationManager::ResetVaslues() {}

void IntegrationManager::OnContinue() {}

void IntegrationManager::OnGameOver() {}

void IntegrationManager::SheduleNotification() {
    // Read and left: PushHandler, started at the same start, acts on it.
    [[maybe_unused]] const bool wanted = PlayerPrefManager::notification();
}

void IntegrationManager::CancelAllNotification() {
    // Said at every call: the settings page calls it each time it shows the switch off.
    eng::Log::Info("IntegrationManager.CancelAllNotification: the reminder is cancelled.");
    // Repeated calls add only the log line above: once the saved id is 0, CancelReminder returns
    // early.
    PushHandler::CancelReminder();
}

void IntegrationManager::ShareOnFacebook() {
    if (NativeShareHandler* share = shareHandler.Get()) share->ShareLink();
}

void IntegrationManager::ShowLeaderBoard() {
    if (LeaderboardHandler* leaderboard = LeaderboardHandler::inst) leaderboard->ShowLeaderBoard();
}

void IntegrationManager::SubmitScoreToLeaderBoard() { LeaderboardHandler::AddScoreToLeaderboard(); }
