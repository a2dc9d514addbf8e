#pragma once
// Everything on the menu page (UIManager's mainMenuPage): three sub pages, exactly one shown at a
// time (main menu with Play and the skin carousel, game over with the run's score, pause), and a
// rate popup above them. Each time the menu page is shown it picks the sub page from the run state.
// It handles the buttons of all three sub pages, keeps the best score, asks for a rating at a new
// best, and steps the skin carousel with Next and Previous. One instance: a second copy removes
// its own behaviour.
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

namespace eng {
class GameObject;
class UIImage;
class UIScrollView;
class UIText;
} // namespace eng

class CelebrationBurst;

class MainMenu : public eng::Behaviour {
  public:
    static MainMenu* instance;

    // Sub pages and popup, set by the scene. mainMenuPage is the main-menu sub page, not
    // UIManager's menu page.
    eng::Ref<eng::GameObject> mainMenuPage;
    eng::Ref<eng::GameObject> gameOverPage;
    eng::Ref<eng::GameObject> pausePage;
    eng::Ref<eng::GameObject> ratePopUp;
    eng::Ref<eng::UIText> scoreText;      // the score of the run that just ended
    eng::Ref<eng::UIText> highScoreText;  // the best score
    eng::Ref<eng::UIText> runDiamondText; // diamonds the run that just ended earned (game over)
    // Shown on the game-over sub page when the run that ended set a new best.
    eng::Ref<eng::GameObject> newBestBadge;
    // Bursts over the badge when the game-over sub page first shows a new best.
    eng::Ref<CelebrationBurst> newBestBurst;
    // The paused run's score, on the pause sub page.
    eng::Ref<eng::UIText> pauseScoreText;
    // The last run to end set a new best score (set at game over).
    bool lastRunSetBest = false;
    // The skin carousel: normalized position 0 shows the first skin, 1 the last.
    eng::Ref<eng::UIScrollView> snakeScrollRectInMainMenu;
    // One image per skin, in skin-number order.
    std::vector<eng::Ref<eng::UIImage>> snakeInMainMenu;

    // False while SmoothScrollTo runs; Next and Previous are ignored then.
    bool canScroll = true;
    // The view that Next, Previous and SmoothScrollTo move; set when the main-menu sub page is chosen.
    eng::Ref<eng::UIScrollView> snakeScrollRect;
    // Steps across the carousel: one step moves the position by 1 / totalSnake. The scene's value
    // until the main-menu sub page is first chosen.
    int totalSnake = 0;
    int realTotalSnake = 0; // skins - 1, set when first started
    // The skin the carousel shows and has selected.
    int currentScrollingSnake = 0;
    eng::Color whiteColorFullOpecity{1, 1, 1, 1};       // the selected skin's tint
    eng::Color whiteColorPartialOpecity{1, 1, 1, 0.6f}; // every other skin's tint

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    // Button handlers.
    void OnPlayButtonClicked();
    void OnContinueButtonClicked();
    void OnRealeasePause();
    void AfterPausePlay();
    void OnHomeButtonClicked();
    void OnSettingPageClicked();
    void OnInstructionPageClicked();
    void OnNext();
    void OnPrevious();
    void OnYesRateClicked();
    void OnNoRateClicked();
    void SetShopValues();

    // Hides the three sub pages, then shows page (for the main-menu one the carousel opens on the saved
    // skin). The rate popup is left as it is.
    void SetSubPage(eng::Ref<eng::GameObject> page);
    // The run's score, and the diamonds it earned.
    void SetScoreInScoreText();
    // The game-over page's figures (score, diamonds earned, best) as the run's end will set them,
    // from the moment the run ends: the pages' look-ahead renders them during the game-over shake
    // and any offer, ahead of the page's first frame.
    void ShowRunResultsAhead();
    // The skin the carousel opens at: the saved one (clamped to the skins) when it is owned, else
    // the last owned skin chosen, else the last one bought, else skin 0. Browsing saves every skin
    // shown, owned or not; the menu still never opens on a skin that needs buying.
    int OpeningSkin() const;
    // The carousel position of the opening skin.
    float SavedSkinPosition() const;
    // A strictly better score is saved as the best (with the rate popup while not rated); then the
    // best is shown.
    void SetHighScoreText();
    void OnGameOver();
    // Selects skin n, clamped to the skins, saves it as the current skin (and, when owned, as the
    // last owned skin chosen) and highlights it.
    void OnChangeSnakeClicked(int n);
    void SetCurrentSnakeColor();
    // Moves the carousel linearly from fromVal to toVal over duration seconds, then selects the
    // element. Next and Previous are ignored while it runs.
    eng::Routine SmoothScrollTo(float fromVal, float toVal, float duration, int currentScrollElement);

  private:
    void ChooseSubPage();
    void CelebrateNewBest();
    eng::Subscription _onGameOver;
    eng::Subscription _onScoreChanged;
    int _celebratedRun = -1; // the play count of the last run whose new best burst
};
