#include "services/IntegrationManager.h"

#include <string>

#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"

IntegrationManager* IntegrationManager::instance = nullptr;

namespace {
// The facade's operations that have no service behind them on this platform say so once each
// call, so a control bound to one in the scene is seen to do nothing on purpose.
void NothingToDo(const char* operation) {
    eng::Log::Info(std::string("IntegrationManager.") + operation + ": no service behind it here.");
}
} // namespace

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
    if (instance == this) instance = nullptr;
}

void IntegrationManager::OnRateButtonClick() {
    PlayerPrefManager::isRated(true);
    eng::Platform::OpenURL(StorePageUrl());
}

void IntegrationManager::ShowInterstitial() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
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
    // The setting is read and nothing more: the reminder is scheduled at every start regardless.
    [[maybe_unused]] const bool wanted = PlayerPrefManager::notification();
    NothingToDo("SheduleNotification");
}

void IntegrationManager::CancelAllNotification() { NothingToDo("CancelAllNotification"); }

void IntegrationManager::ShareOnFacebook() {
    [[maybe_unused]] const std::string link = StorePageUrl();
    NothingToDo("ShareOnFacebook");
}

void IntegrationManager::ShowLeaderBoard() { NothingToDo("ShowLeaderBoard"); }

void IntegrationManager::SubmitScoreToLeaderBoard() { NothingToDo("SubmitScoreToLeaderBoard"); }
