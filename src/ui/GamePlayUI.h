#pragma once
// The in-game HUD: score and diamond texts, the pause control, the power-up progress-bar slots and
// the rewarded-continue popup with its five-second countdown. It sits on the HUD page, so OnEnable
// runs each time that page is shown and the countdown stops whenever the page is hidden. Its
// subscriptions stay while the page is hidden (pause, menu): the HUD still hears game over and
// continue. One instance: a second copy removes its own behaviour.
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/render/Sprite.h"

namespace eng {
class GameObject;
class UIImage;
class UIText;
} // namespace eng

class GamePlayUI : public eng::Behaviour {
  public:
    static GamePlayUI* instance;

    // Controls, set by the scene.
    eng::Ref<eng::GameObject> pauseButton;
    eng::Ref<eng::GameObject> rewardedPopUP;
    eng::Ref<eng::UIText> scoreText;
    eng::Ref<eng::UIText> diamondText;
    eng::Ref<eng::UIText> rewardedCounterText; // seconds left in the popup's countdown
    // The popup's line under the countdown (what it offers, or that no video came) and its watch
    // control, hidden once no video can come.
    eng::Ref<eng::UIText> rewardedHintText;
    eng::Ref<eng::GameObject> watchButton;
    eng::Ref<eng::GameObject> countdownRing; // behind the countdown; hidden with it
    eng::Ref<eng::GameObject> fullProgressBarContainer;
    // The slot table, one entry per slot in each (slot i is entry i of all three): the slot's
    // container (shown while its bar is in use), its bar (fill 1 full .. 0 empty) and its icon.
    // SetSlotCount sizes them; the scene fills them.
    std::vector<eng::Ref<eng::GameObject>> progressBarContainer;
    std::vector<eng::Ref<eng::UIImage>> progressBarImage;
    std::vector<eng::Ref<eng::UIImage>> progressingObjImage;

    // The number of bars in use. A new bar takes the first free slot, so a bar that ends never
    // makes the next one share a slot that is still running.
    int currentProgrssingImage = 0;
    // The player accepted the current rewarded-continue offer.
    bool isRewardedClicked = false;
    // WATCH was pressed before a video was ready: the countdown waits for one.
    bool isWaitingForVideo = false;
    // What the popup's line says while it offers, while it waits and when no video came.
    static constexpr const char* kOfferText = "Watch a short video\nto keep your snake going";
    static constexpr const char* kWaitingText = "Getting a video ready...";
    static constexpr const char* kNoVideoText = "No video available";
    // Game seconds the popup says so before the run ends.
    static constexpr float kNoVideoSeconds = 1.5f;

    // What the controls show (for tests and tools): read from the controls themselves.
    bool ProgressBarShown(int i) const;
    float ProgressBarFill(int i) const; // 1 for a slot without a bar
    bool PauseButtonShown() const;
    bool RewardedPopUpShown() const;

    // Sizes the slot table (at least two slots: the magnet and safe mode can run together); new
    // entries have no controls until the scene sets them.
    void SetSlotCount(int count);
    int SlotCount() const { return int(progressBarImage.size()); }
    // Whether slot i's bar is held by a running effect.
    bool SlotInUse(int i) const { return HasSlot(i) && _inUse[size_t(i)]; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    void SetScore();
    void SetDiamondText();
    // Takes the first free slot and shows it full with the icon; -1 when every slot is in use.
    int AddToProgressBar(const eng::SpriteRef& sprite);
    // Sets slot i's fill; exactly 0 releases the slot. An index outside the slots does nothing.
    void SetProgressBar(int i, float amount);
    void ActivateProgressBar(int i);
    void DeActivateProgressBar(int i);
    void DisablePauseButtton();
    // Pauses the run (time scale 0) and shows the menu page, which shows its pause sub page.
    void OnPauseClicked();
    void ShowRewardedAdPopUp();
    // WATCH: shows the video when one is ready, else waits for one within the countdown.
    void OnRewardedButtonClicked();
    // No video can be shown for this loss: the popup says so, then the run ends.
    void ShowNoVideo();
    bool NoVideoShown() const;
    // The popup's "No thanks": the offer is declined and the run ends at once, as when the
    // countdown runs out.
    void OnNoThanksClicked();
    void ResetValues();
    void ContinueGame();
    void OnGameOver();

  private:
    eng::Routine RewardedPopUpAnimation();
    eng::Routine NoVideoThenEnd();
    void SetOfferLine(const char* text, bool watchShown, bool countdownShown);
    void ShowPopUp(bool shown);
    void ShowPauseButton(bool shown);
    bool HasSlot(int i) const { return i >= 0 && i < SlotCount(); }
    void CountInUse();
    std::vector<bool> _inUse; // per slot
    eng::Subscription _score, _gameOver, _playMode, _continue;
    eng::RoutineHandle _countdown;
    float _offerFontSize = 0; // the popup line's own look, kept while it says no video came
    eng::Color _offerColor{};
};
