#pragma once
// The in-game HUD: score and diamond texts, the pause control, the power-up progress-bar slots and
// the rewarded-continue popup with its five-second countdown. The slot table's size is the scene's.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/render/Sprite.h"

class GamePlayUI : public eng::Behaviour {
public:
    static GamePlayUI* instance;

    // Scene references (may be empty in a scene without HUD art).
    eng::GameObject* pauseButton = nullptr;
    eng::GameObject* rewardedPopUP = nullptr;
    eng::GameObject* fullProgressBarContainer = nullptr;
    std::vector<eng::GameObject*> progressBarContainer;

    // What the HUD shows; the drawn controls mirror these.
    std::string scoreText;
    std::string diamondText;
    std::string rewardedCounterText;
    std::vector<float> progressBarFill;            // one per slot
    std::vector<eng::SpriteRef> progressingObjImage; // the icon of each slot
    std::vector<bool> progressBarShown;

    int currentProgrssingImage = 0;
    bool isRewardedClicked = false;
    bool pauseButtonShown = true;
    bool rewardedPopUpShown = false;

    // Sets the number of slots (at least two: the magnet and safe mode can run together).
    void SetSlotCount(int count);
    int SlotCount() const { return int(progressBarFill.size()); }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    void SetScore();
    void SetDiamondText();
    // Takes the next slot and shows it full with the icon; -1 when every slot is in use.
    int AddToProgressBar(const eng::SpriteRef& sprite);
    void SetProgressBar(int i, float amount);
    void ActivateProgressBar(int i);
    void DeActivateProgressBar(int i);
    void DisablePauseButtton();
    void OnPauseClicked();
    void ShowRewardedAdPopUp();
    void OnRewardedButtonClicked();
    void ResetValues();
    void ContinueGame();
    void OnGameOver();

private:
    eng::Routine RewardedPopUpAnimation();
    void ShowPopUp(bool shown);
    eng::Subscription _score, _gameOver, _playMode, _continue;
};
