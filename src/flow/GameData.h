#pragma once
// The numbers of a run that several subsystems share: the score with its change notification, the
// diamond balance, the generator's starting ranges and the screen's world edges (refreshed every
// frame while a run is not over). Also the measuring operation SizeOfObj.
#include "flow/GameDataSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

using ScoreChangedAction = std::function<void()>;

class GameData : public eng::Behaviour, public GameDataSettings {
  public:
    static GameData* instance;

    int score = 0;
    int currentDiamond = 0;
    // Diamonds the last finished run earned (the game-over page shows them).
    int lastRunDiamonds = 0;
    float leftScreenBoundry = 0;
    float rightScreenBoundry = 0;
    float bottomScreenBoundry = 0;

    // Raised after every score change (the HUD's score text listens).
    static eng::Event scoreChangedEvent;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ScoreChange(int change);
    void SetScoreDirectly(int passedScore);
    void ResetValues();
    void DiamondChange(int diamondChange);
    // Pays the run's diamonds once, at the first game over after its start (clean-up game overs of
    // Play, Restart and Home pay nothing more).
    void PayForRun();
    // What the run has earned so far, as PayForRun will pay it.
    int RunEarnings() const;
    void SetCurrentSnake(int currentSnake);
    // World size of the axis-aligned box of the object's sprite as drawn now; zero without a sprite.
    static eng::Vec3 SizeOfObj(const eng::GameObject& obj);
    // The out-of-bounds rule of field objects: the object's y plus its margin (usually half its
    // height) is below the screen's bottom edge. False while there is no GameData.
    static bool IsBelowScreen(const eng::GameObject& obj, float margin);

    void RefreshScreenEdges();

  private:
    eng::Subscription _onPlayMode, _onGameOver;
    bool _runUnpaid = false;
};
