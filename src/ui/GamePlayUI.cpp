#include "ui/GamePlayUI.h"

#include "audio/UiCue.h"

#include <algorithm>
#include <string>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "services/GoogleAdMobController.h"
#include "ui/UIManager.h"

GamePlayUI* GamePlayUI::instance = nullptr;

namespace {
constexpr int kCountdownSeconds = 5;

void SetText(const eng::Ref<eng::UIText>& text, const std::string& value) {
    if (eng::UIText* t = text.Get()) t->text = value;
}
} // namespace

void GamePlayUI::SetSlotCount(int count) {
    const size_t n = size_t(std::max(count, 0));
    progressBarContainer.resize(n);
    progressBarImage.resize(n);
    progressingObjImage.resize(n);
    _inUse.resize(n, false);
}

void GamePlayUI::CountInUse() {
    currentProgrssingImage = int(std::count(_inUse.begin(), _inUse.end(), true));
}

void GamePlayUI::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
    if (progressBarImage.empty()) SetSlotCount(2);
}

void GamePlayUI::Start() {
    if (eng::GameObject* all = fullProgressBarContainer.Get()) all->SetActive(true);
    SetScore();
    ResetValues();
    _score = GameData::scoreChangedEvent.Subscribe([this] { SetScore(); });
    _gameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
    _playMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _continue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ContinueGame(); });
}

void GamePlayUI::OnEnable() {
    ShowPauseButton(true);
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
    if (GameData::instance) SetText(scoreText, std::to_string(GameData::instance->score));
}

void GamePlayUI::SetDiamondText() {
    if (GameData::instance) SetText(diamondText, std::to_string(GameData::instance->currentDiamond));
}

int GamePlayUI::AddToProgressBar(const eng::SpriteRef& sprite) {
    const auto free = std::find(_inUse.begin(), _inUse.end(), false);
    // Every slot taken: hand out no bar (callers keep -1 for "no bar") rather than run past the table.
    if (free == _inUse.end()) return -1;
    const int k = int(free - _inUse.begin());
    if (eng::UIImage* icon = progressingObjImage[size_t(k)].Get()) icon->sprite = sprite;
    ActivateProgressBar(k);
    return k;
}

void GamePlayUI::SetProgressBar(int i, float amount) {
    if (!HasSlot(i)) return;
    if (eng::UIImage* bar = progressBarImage[size_t(i)].Get()) bar->fillAmount = amount;
    // Only exactly 0 releases: the effects pass 0 when they end, and a nearly empty bar stays up.
    if (amount == 0.0f) DeActivateProgressBar(i);
}

void GamePlayUI::ActivateProgressBar(int i) {
    if (!HasSlot(i)) return;
    if (eng::GameObject* slot = progressBarContainer[size_t(i)].Get()) slot->SetActive(true);
    if (eng::UIImage* bar = progressBarImage[size_t(i)].Get()) bar->fillAmount = 1;
    _inUse[size_t(i)] = true;
    CountInUse();
}

void GamePlayUI::DeActivateProgressBar(int i) {
    if (!HasSlot(i)) return;
    if (eng::GameObject* slot = progressBarContainer[size_t(i)].Get()) slot->SetActive(false);
    if (eng::UIImage* bar = progressBarImage[size_t(i)].Get()) bar->fillAmount = 1;
    _inUse[size_t(i)] = false;
    CountInUse();
}

bool GamePlayUI::ProgressBarShown(int i) const {
    if (!HasSlot(i)) return false;
    const eng::GameObject* slot = progressBarContainer[size_t(i)].Get();
    return slot && slot->ActiveSelf();
}

float GamePlayUI::ProgressBarFill(int i) const {
    if (!HasSlot(i)) return 1;
    const eng::UIImage* bar = progressBarImage[size_t(i)].Get();
    return bar ? bar->fillAmount : 1.0f;
}

bool GamePlayUI::PauseButtonShown() const {
    const eng::GameObject* b = pauseButton.Get();
    return b && b->ActiveSelf();
}

bool GamePlayUI::RewardedPopUpShown() const {
    const eng::GameObject* p = rewardedPopUP.Get();
    return p && p->ActiveSelf();
}

void GamePlayUI::ShowPauseButton(bool shown) {
    if (eng::GameObject* b = pauseButton.Get()) b->SetActive(shown);
}

void GamePlayUI::DisablePauseButtton() { ShowPauseButton(false); }

void GamePlayUI::OnPauseClicked() {
    if (auto* gpm = GamePlayManager::instance)
        gpm->PauseGame();
    else
        eng::Time::SetTimeScale(0);
    if (auto* ui = UIManager::instance) ui->ChangePage(ui->mainMenuPage);
}

void GamePlayUI::ShowPopUp(bool shown) {
    if (eng::GameObject* p = rewardedPopUP.Get()) p->SetActive(shown);
}

void GamePlayUI::SetOfferLine(const char* text, bool watchShown, bool countdownShown) {
    SetText(rewardedHintText, text);
    if (eng::UIText* t = rewardedHintText.Get()) {
        // Saying no video came is the popup's whole message: larger, in white, in bold.
        if (_offerFontSize <= 0) {
            _offerFontSize = t->fontSize;
            _offerColor = t->color;
        }
        const bool noVideo = !countdownShown && !watchShown;
        t->fontSize = noVideo ? _offerFontSize * 1.5f : _offerFontSize;
        t->color = noVideo ? eng::White() : _offerColor;
        t->bold = noVideo;
    }
    if (eng::GameObject* w = watchButton.Get()) w->SetActive(watchShown);
    if (eng::UIText* t = rewardedCounterText.Get()) t->gameObject->SetActive(countdownShown);
    if (eng::GameObject* r = countdownRing.Get()) r->SetActive(countdownShown);
}

bool GamePlayUI::NoVideoShown() const {
    const eng::UIText* t = rewardedHintText.Get();
    return RewardedPopUpShown() && t && t->text == kNoVideoText;
}

void GamePlayUI::ShowRewardedAdPopUp() {
    // A fresh offer: nothing has been answered yet.
    isRewardedClicked = false;
    isWaitingForVideo = false;
    SetOfferLine(kOfferText, true, true);
    ShowPopUp(true);
    // Hidden, the HUD cannot run the countdown (the engine drops the routine): the offer then
    // waits for an answer, as it would while the page is off screen.
    _countdown = StartRoutine(RewardedPopUpAnimation());
}

eng::Routine GamePlayUI::RewardedPopUpAnimation() {
    // The game clock: it runs at the normal rate during the game-over sequence.
    double reference = eng::Time::Now();
    int counter = kCountdownSeconds;
    SetText(rewardedCounterText, std::to_string(counter));
    UiCue::Play(*gameObject, Sounds::buttonClicked); // a tick for every second shown
    while (true) {
        GoogleAdMobController* ads = GoogleAdMobController::inst;
        if (isWaitingForVideo && ads && ads->RewardedReady()) {
            // The video came within the countdown: as if WATCH were pressed now.
            isWaitingForVideo = false;
            isRewardedClicked = true;
            ads->ShowRewardedAd();
        }
        if (isRewardedClicked) {
            ShowPopUp(false);
            co_return;
        }
        if (counter <= 0) {
            if (isWaitingForVideo) {
                // WATCH was pressed and nothing came: say so rather than end the run silently.
                isWaitingForVideo = false;
                _countdown = StartRoutine(NoVideoThenEnd());
                co_return;
            }
            ShowPopUp(false);
            if (GamePlayManager::instance) GamePlayManager::instance->InstantGameOver();
            co_return;
        }
        if (eng::Time::Now() - reference >= 1.0) {
            --counter;
            SetText(rewardedCounterText, std::to_string(counter));
            if (counter > 0) UiCue::Play(*gameObject, Sounds::buttonClicked);
            // The next second counts from this step, not from the previous reference.
            reference = eng::Time::Now();
        }
        co_await eng::NextFrame();
    }
}

void GamePlayUI::OnRewardedButtonClicked() {
    if (isRewardedClicked || isWaitingForVideo) return;
    GoogleAdMobController* ads = GoogleAdMobController::inst;
    if (ads && !ads->RewardedReady()) {
        // No video yet: wait for one while the countdown runs (the countdown shows it when it comes).
        isWaitingForVideo = true;
        SetOfferLine(kWaitingText, false, true);
        ads->WaitForRewarded();
        return;
    }
    // Answered before the ad is asked for: a network that answers at once continues the run inside
    // the call, and the continue's reset must find the flag already set to clear it.
    isRewardedClicked = true;
    if (ads) ads->ShowRewardedAd();
}

void GamePlayUI::ShowNoVideo() {
    _countdown.Stop();
    isWaitingForVideo = false;
    // Off screen the HUD runs no routine: the run ends at once rather than never.
    if (!gameObject->ActiveInHierarchy()) {
        ShowPopUp(false);
        if (GamePlayManager::instance) GamePlayManager::instance->InstantGameOver();
        return;
    }
    _countdown = StartRoutine(NoVideoThenEnd());
}

eng::Routine GamePlayUI::NoVideoThenEnd() {
    SetOfferLine(kNoVideoText, false, false);
    ShowPopUp(true);
    co_await eng::WaitSeconds(kNoVideoSeconds);
    ShowPopUp(false);
    if (GamePlayManager::instance) GamePlayManager::instance->InstantGameOver();
}

void GamePlayUI::OnNoThanksClicked() {
    // Only while the offer stands (or waits, or says no video came): an accepted offer belongs to
    // the ad now.
    if (!RewardedPopUpShown() || isRewardedClicked) return;
    isWaitingForVideo = false;
    _countdown.Stop();
    ShowPopUp(false);
    if (auto* gpm = GamePlayManager::instance) gpm->InstantGameOver();
}

void GamePlayUI::ResetValues() {
    ShowPauseButton(true);
    ShowPopUp(false);
    // The offer's countdown goes with the popup: a continue granted while it still ran must not
    // end the continued run when it reaches 0.
    _countdown.Stop();
    currentProgrssingImage = 0;
    isRewardedClicked = false;
    isWaitingForVideo = false;
    SetOfferLine(kOfferText, true, true);
    for (int i = 0; i < int(progressBarContainer.size()); ++i) DeActivateProgressBar(i);
}

void GamePlayUI::ContinueGame() { ResetValues(); }

void GamePlayUI::OnGameOver() {
    ShowPopUp(false);
    if (auto* ui = UIManager::instance) ui->ChangePage(ui->mainMenuPage);
}
