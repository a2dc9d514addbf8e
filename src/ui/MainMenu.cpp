/*
 * Chooses the menu's sub page from the game state, turns its buttons into run changes on
 * GamePlayManager followed by a page change, and drives the skin carousel. At game over the
 * handler compares the score with the stored best and sets lastRunSetBest, which the badge and the
 * burst read; the sub page may come up before or after that, so both paths refresh them. In the
 * carousel, Next and Previous start a scroll routine that holds canScroll false until it lands,
 * and only then is the new skin selected and saved.
 */
#include "ui/MainMenu.h"

#include <algorithm>
#include <string>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "ui/CelebrationBurst.h"
#include "ui/ResumeCountdown.h"
#include "ui/UIManager.h"

MainMenu* MainMenu::instance = nullptr;

namespace {
constexpr float kStepSeconds = 0.2f;
// Next stops short of the last skin's position, Previous short of the first's.
constexpr float kNextLimit = 0.955f;
constexpr float kPreviousLimit = 0.05f;

void Show(const eng::Ref<eng::GameObject>& obj, bool shown) {
    if (eng::GameObject* o = obj.Get()) o->SetActive(shown);
}

// Takes a pointer to the member, so the page is looked up in the UIManager at the time of the
// call, and nothing happens when there is no manager.
void ChangeTo(eng::Ref<eng::GameObject> UIManager::*page) {
    if (auto* ui = UIManager::instance) ui->ChangePage(ui->*page);
}
} // namespace

void MainMenu::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void MainMenu::OnEnable() { ChooseSubPage(); }

void MainMenu::Start() {
    Show(ratePopUp, false);
    // The last index rather than a count: -1 when the list is empty.
    realTotalSnake = int(snakeInMainMenu.size()) - 1;
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
    // A point scored in the game-over shake (the block being paid) reaches the page's score, which
    // was set when the run ended so that its text is rendered ahead.
    _onScoreChanged = GameData::scoreChangedEvent.Subscribe([this] {
        // The game-over test keeps points scored during normal play from touching the results
        // texts.
        if (const auto* gpm = GamePlayManager::instance; gpm && gpm->isGameOver) ShowRunResultsAhead();
    });
}

void MainMenu::OnDestroy() {
    _onGameOver.Reset();
    _onScoreChanged.Reset();
    // A second copy that removed itself in Awake must not clear the pointer to the first.
    if (instance == this) instance = nullptr;
}

// Game over is tested before pause, so it wins if both flags are set.
void MainMenu::ChooseSubPage() {
    const auto* gpm = GamePlayManager::instance;
    if (gpm && gpm->isGameOver) {
        SetScoreInScoreText();
        Show(newBestBadge, lastRunSetBest);
        SetSubPage(gameOverPage);
        CelebrateNewBest();
    } else if (gpm && gpm->isPaused) {
        if (eng::UIText* t = pauseScoreText.Get(); t && GameData::instance)
            t->text = std::to_string(GameData::instance->score);
        SetSubPage(pausePage);
    } else {
        SetSubPage(mainMenuPage);
    }
    // A scroll stopped by the page being hidden left this false.
    canScroll = true;
}

void MainMenu::OnPlayButtonClicked() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    // Clears whatever an earlier run left (every subscriber cleans up), then starts a new one.
    gpm->InstantGameOver();
    // Cleared between the two calls, so whatever StartPlayModeEvent runs finds a run that is not
    // over.
    gpm->isGameOver = false;
    gpm->StartPlayModeEvent();
    ChangeTo(&UIManager::gamePlayPage);
}

// Unlike Play, this does not call InstantGameOver first: the run is resumed, not cleared.
void MainMenu::OnContinueButtonClicked() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    gpm->isGameOver = false;
    gpm->CallContinueGame();
    ChangeTo(&UIManager::gamePlayPage);
}

void MainMenu::OnRealeasePause() {
    auto* gpm = GamePlayManager::instance;
    ChangeTo(&UIManager::gamePlayPage);
    // The run goes on after a 3-2-1 on the HUD; at once when there is none to show it.
    if (ResumeCountdown::instance && ResumeCountdown::instance->Begin()) {
        // Only the flag changes on this path; OutOfPause is called just when no countdown begins.
        if (gpm) gpm->isPaused = false;
        return;
    }
    if (gpm) gpm->OutOfPause();
}

void MainMenu::AfterPausePlay() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    gpm->InstantGameOver();
    gpm->isGameOver = false;
    OnPlayButtonClicked();
}

// The menu page is already up, so the sub page is switched directly. With isGameOver cleared, the
// next ChooseSubPage does not bring the game-over page back.
void MainMenu::OnHomeButtonClicked() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    gpm->InstantGameOver();
    gpm->isGameOver = false;
    SetSubPage(mainMenuPage);
}

void MainMenu::OnSettingPageClicked() { ChangeTo(&UIManager::settingPage); }

void MainMenu::OnInstructionPageClicked() { ChangeTo(&UIManager::instructionPage); }

// One step is 1 / totalSnake of the scroll range. With five skins totalSnake is 4, so a press at
// 0.5 scrolls to 0.75, and a press at 1 is refused by the limit.
void MainMenu::OnNext() {
    eng::UIScrollView* view = snakeScrollRect.Get();
    if (!canScroll || totalSnake < 1 || !view) return;
    const float p = view->NormalizedPosition();
    if (!(p < kNextLimit)) return;
    StartRoutine(SmoothScrollTo(p, p + 1.0f / float(totalSnake), kStepSeconds, currentScrollingSnake + 1));
}

void MainMenu::OnPrevious() {
    eng::UIScrollView* view = snakeScrollRect.Get();
    if (!canScroll || totalSnake < 1 || !view) return;
    const float p = view->NormalizedPosition();
    // Written as a negated comparison, so a position that is not a number is refused too.
    if (!(p > kPreviousLimit)) return;
    StartRoutine(SmoothScrollTo(p, p - 1.0f / float(totalSnake), kStepSeconds, currentScrollingSnake - 1));
}

void MainMenu::OnYesRateClicked() {
    if (auto* ui = UIManager::instance) ui->OnRateButtonClick();
    Show(ratePopUp, false);
}

void MainMenu::OnNoRateClicked() { Show(ratePopUp, false); }

void MainMenu::SetShopValues() { totalSnake = realTotalSnake - PlayerPrefManager::boughtSnakeIndex() - 1; }

// Hides all three sub pages before showing one, so two are not left up together.
void MainMenu::SetSubPage(eng::Ref<eng::GameObject> page) {
    Show(mainMenuPage, false);
    Show(gameOverPage, false);
    Show(pausePage, false);
    canScroll = true;
    if (page == mainMenuPage) {
        // The view opens on the saved skin, where the carousel's selection also starts.
        if (eng::UIScrollView* view = snakeScrollRectInMainMenu.Get())
            view->SetNormalizedPosition(SavedSkinPosition());
        snakeScrollRect = snakeScrollRectInMainMenu;
        // Steps between skins, one fewer than the skins: the divisor OnNext and OnPrevious use.
        totalSnake = int(snakeInMainMenu.size()) - 1;
    }
    Show(page, true);
}

void MainMenu::SetScoreInScoreText() {
    if (eng::UIText* t = scoreText.Get(); t && GameData::instance)
        t->text = std::to_string(GameData::instance->score);
    if (eng::UIText* t = runDiamondText.Get(); t && GameData::instance)
        t->text = "+" + std::to_string(GameData::instance->lastRunDiamonds);
}

// Writes texts only and saves nothing. With a score of 120 and a stored best of 100 the page shows
// 120, while the stored best stays 100 until SetHighScoreText runs.
void MainMenu::ShowRunResultsAhead() {
    const GameData* data = GameData::instance;
    if (!data) return;
    if (eng::UIText* t = scoreText.Get()) t->text = std::to_string(data->score);
    if (eng::UIText* t = runDiamondText.Get()) t->text = "+" + std::to_string(data->RunEarnings());
    // A run that beats the best becomes it (SetHighScoreText).
    if (eng::UIText* t = highScoreText.Get())
        t->text = std::to_string(std::max(data->score, PlayerPrefManager::highestScore()));
}

// Tries the current skin, then the last owned choice, then the purchases, and falls back to skin
// 0. Each candidate must be both in the list and owned.
int MainMenu::OpeningSkin() const {
    const int last = int(snakeInMainMenu.size()) - 1;
    // Also keeps the clamp below valid: an empty list would give it an upper bound of -1.
    if (last < 1) return 0;
    const auto usable = [last](int skin) {
        return skin >= 0 && skin <= last && PlayerPrefManager::IsSnakeOwned(skin);
    };
    const int saved = std::clamp(PlayerPrefManager::currentSnake(), 0, last);
    if (usable(saved)) return saved;
    if (const int chosen = PlayerPrefManager::lastOwnedSnake(); usable(chosen)) return chosen;
    // A save from before the last owned choice was kept: the newest purchase stands in.
    if (const PlayerPrefManager* prefs = PlayerPrefManager::instance) {
        // The cap bounds the scan whatever count was saved; a count of 0 skips the loop.
        const int bought =
            std::min(PlayerPrefManager::boughtSnakeIndex(), PlayerPrefManager::kMaxBoughtSlotsScanned);
        for (int i = bought - 1; i >= 0; --i)
            if (usable(prefs->BoughtSnake(i))) return prefs->BoughtSnake(i);
    }
    return 0;
}

// Uses the same spacing as the carousel's steps: skin 3 of five sits at 3 / 4 = 0.75. One skin or
// none gives 0, which avoids dividing by zero.
float MainMenu::SavedSkinPosition() const {
    const int steps = int(snakeInMainMenu.size()) - 1;
    if (steps < 1) return 0;
    return float(OpeningSkin()) / float(steps);
}

void MainMenu::SetHighScoreText() {
    const int score = GameData::instance ? GameData::instance->score : 0;
    // Compared before the new best is stored, since afterwards the two would be equal. A tie is
    // not a new best.
    lastRunSetBest = score > PlayerPrefManager::highestScore();
    if (lastRunSetBest) {
        if (!PlayerPrefManager::isRated()) Show(ratePopUp, true);
        PlayerPrefManager::highestScore(score);
    }
    if (eng::UIText* t = highScoreText.Get()) t->text = std::to_string(PlayerPrefManager::highestScore());
}

void MainMenu::OnGameOver() {
    SetHighScoreText();
    // The game-over sub page may already be up (the HUD hears the game over first).
    Show(newBestBadge, lastRunSetBest);
    // Does nothing if the game-over page is not up yet; ChooseSubPage then celebrates when it
    // shows the page.
    CelebrateNewBest();
}

// Once a run, when the game-over page shows the badge: coming back to the page from the settings
// does not celebrate again.
void MainMenu::CelebrateNewBest() {
    const eng::GameObject* page = gameOverPage.Get();
    // Returns before the run is marked, so a call made too early does not use up the run's one
    // celebration.
    if (!lastRunSetBest || !page || !page->ActiveInHierarchy()) return;
    if (_celebratedRun == GamePlayManager::gamePlayCount) return;
    _celebratedRun = GamePlayManager::gamePlayCount;
    if (CelebrationBurst* burst = newBestBurst.Get()) burst->Play();
}

// A skin that is not owned still becomes the current one, but not the last owned one, which leaves
// OpeningSkin a choice to fall back on.
void MainMenu::OnChangeSnakeClicked(int n) {
    const int last = std::max(int(snakeInMainMenu.size()) - 1, 0);
    currentScrollingSnake = std::clamp(n, 0, last);
    if (GameData::instance)
        GameData::instance->SetCurrentSnake(currentScrollingSnake);
    else
        PlayerPrefManager::currentSnake(currentScrollingSnake);
    if (PlayerPrefManager::IsSnakeOwned(currentScrollingSnake))
        PlayerPrefManager::lastOwnedSnake(currentScrollingSnake);
    SetCurrentSnakeColor();
}

// Dims every image first, then brightens the current one, so the previous selection needs no
// tracking.
void MainMenu::SetCurrentSnakeColor() {
    for (auto& image : snakeInMainMenu)
        if (eng::UIImage* i = image.Get()) i->color = whiteColorPartialOpecity;
    const int current = PlayerPrefManager::currentSnake();
    if (current >= 0 && current < int(snakeInMainMenu.size()))
        if (eng::UIImage* i = snakeInMainMenu[size_t(current)].Get()) i->color = whiteColorFullOpecity;
}

eng::Routine MainMenu::SmoothScrollTo(float fromVal, float toVal, float duration, int currentScrollElement) {
    // Blocks further presses while this runs; a second routine would pull the same view towards
    // another target.
    canScroll = false;
    float elapsed = 0;
    while (elapsed < duration) {
        const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        if (eng::UIScrollView* view = snakeScrollRect.Get())
            view->SetNormalizedPosition(fromVal + (toVal - fromVal) * t);
        // Unscaled: the menu's motion never depends on the game clock.
        elapsed += eng::Time::UnscaledDeltaTime();
        co_await eng::NextFrame();
    }
    // The loop ends without drawing t = 1, so the exact target is set here; otherwise the next
    // press would start from a position slightly short of the skin.
    if (eng::UIScrollView* view = snakeScrollRect.Get()) view->SetNormalizedPosition(toVal);
    canScroll = true;
    // Selected only after landing: a scroll cut off by the page being hidden leaves the previous
    // skin selected.
    OnChangeSnakeClicked(currentScrollElement);
    co_await eng::NextFrame();
}
