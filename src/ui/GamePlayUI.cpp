#include "ui/GamePlayUI.h"

#include <algorithm>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "services/GoogleAdMobController.h"

GamePlayUI* GamePlayUI::instance = nullptr;

void GamePlayUI::SetSlotCount(int count) {
    count = std::max(count, 0);
    progressBarFill.assign(size_t(count), 1.0f);
    progressingObjImage.assign(size_t(count), nullptr);
    progressBarShown.assign(size_t(count), false);
}

void GamePlayUI::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
    if (progressBarFill.empty()) SetSlotCount(2);
}

void GamePlayUI::Start() {
    if (fullProgressBarContainer) fullProgressBarContainer->SetActive(true);
    SetScore();
    ResetValues();
    _score = GameData::scoreChangedEvent.Subscribe([this] { SetScore(); });
    _gameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
    _playMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _continue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ContinueGame(); });
}

void GamePlayUI::OnEnable() {
    pauseButtonShown = true;
    if (pauseButton) pauseButton->SetActive(true);
    SetDiamondText();
}

void GamePlayUI::OnDestroy() {
    _score.Reset();
    _gameOver.Reset();
    _playMode.Reset();
    _continue.Reset();
    if (instance == this) instance = nullptr;
}

void GamePlayUI::SetScore() {
    if (GameData::instance) scoreText = std::to_string(GameData::instance->score);
}

void GamePlayUI::SetDiamondText() {
    if (GameData::instance) diamondText = std::to_string(GameData::instance->currentDiamond);
}

int GamePlayUI::AddToProgressBar(const eng::SpriteRef& sprite) {
    const int k = currentProgrssingImage;
    // Every slot taken: hand out no bar rather than read past the slot table.
    if (k < 0 || k >= SlotCount()) return -1;
    progressingObjImage[size_t(k)] = sprite;
    ActivateProgressBar(k);
    currentProgrssingImage = k + 1;
    return k;
}

void GamePlayUI::SetProgressBar(int i, float amount) {
    if (i < 0 || i >= SlotCount()) return;
    progressBarFill[size_t(i)] = amount;
    if (amount == 0.0f) DeActivateProgressBar(i);
}

void GamePlayUI::ActivateProgressBar(int i) {
    if (i < 0 || i >= SlotCount()) return;
    progressBarShown[size_t(i)] = true;
    if (size_t(i) < progressBarContainer.size() && progressBarContainer[size_t(i)])
        progressBarContainer[size_t(i)]->SetActive(true);
    progressBarFill[size_t(i)] = 1;
}

void GamePlayUI::DeActivateProgressBar(int i) {
    if (i < 0 || i >= SlotCount()) return;
    progressBarShown[size_t(i)] = false;
    if (size_t(i) < progressBarContainer.size() && progressBarContainer[size_t(i)])
        progressBarContainer[size_t(i)]->SetActive(false);
    progressBarFill[size_t(i)] = 1;
    currentProgrssingImage = std::max(currentProgrssingImage - 1, 0);
}

void GamePlayUI::DisablePauseButtton() {
    pauseButtonShown = false;
    if (pauseButton) pauseButton->SetActive(false);
}

void GamePlayUI::OnPauseClicked() {
    eng::Time::SetTimeScale(0);
    if (GamePlayManager::instance) GamePlayManager::instance->isPaused = true;
}

void GamePlayUI::ShowPopUp(bool shown) {
    rewardedPopUpShown = shown;
    if (rewardedPopUP) rewardedPopUP->SetActive(shown);
}

void GamePlayUI::ShowRewardedAdPopUp() {
    ShowPopUp(true);
    StartRoutine(RewardedPopUpAnimation());
}

eng::Routine GamePlayUI::RewardedPopUpAnimation() {
    double reference = eng::Time::Now();
    int counter = 5;
    rewardedCounterText = "5";
    while (true) {
        if (counter <= 0 || isRewardedClicked) {
            ShowPopUp(false);
            if (!isRewardedClicked && GamePlayManager::instance) GamePlayManager::instance->InstantGameOver();
            co_return;
        }
        if (eng::Time::Now() - reference >= 1.0) {
            --counter;
            rewardedCounterText = std::to_string(counter);
            reference = eng::Time::Now();
        }
        co_await eng::NextFrame();
    }
}

void GamePlayUI::OnRewardedButtonClicked() {
    if (GoogleAdMobController::inst) GoogleAdMobController::inst->ShowRewardedAd();
    isRewardedClicked = true;
}

void GamePlayUI::ResetValues() {
    pauseButtonShown = true;
    if (pauseButton) pauseButton->SetActive(true);
    ShowPopUp(false);
    currentProgrssingImage = 0;
    isRewardedClicked = false;
    for (int i = 0; i < SlotCount(); ++i) DeActivateProgressBar(i);
}

void GamePlayUI::ContinueGame() { ResetValues(); }

void GamePlayUI::OnGameOver() { ShowPopUp(false); }
