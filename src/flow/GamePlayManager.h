#pragma once
// The hub of a run: the run-state flags every subsystem reads, the climbing speed, the play counter
// that drives the ad cadence, and the three game events through which a run starts, ends and
// continues. Runs the game-over sequence and the safe mode that follows a continue or a liquid
// power-up.
#include <functional>

#include "flow/GamePlayManagerSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "platform/render/Sprite.h"

namespace eng {
class Camera;
class TextMesh;
} // namespace eng

using OnPlayModeAction = std::function<void()>;
using OnGameOverAction = std::function<void()>;
using ContinueGameWithNewLifeAction = std::function<void()>;

class GamePlayManager : public eng::Behaviour, public GamePlayManagerSettings {
  public:
    static GamePlayManager* instance;

    // Scene references, set by the scene.
    eng::Ref<eng::Camera> mainCamera;
    eng::SpriteRef liquidPowerUpSprite;
    eng::Ref<eng::GameObject> worldCanvas;
    eng::Ref<eng::GameObject> mainCameraCanvas;
    eng::PrefabRef textOnObjOnWorld;
    eng::PrefabRef textOnObjOnCamera;

    // Run state.
    float speed = 0;
    bool isGameStart = false;
    bool isGameOver = false;
    bool isPaused = false;
    bool canBeRewarded = false;
    bool isAfterGameContinueEffect = false;
    bool isContinueGame = false;
    float effectTimeForNotAffectingObstecal = 0;
    int progressBarNumber = -1;
    static int gamePlayCount;

    // Frame routines of the current run that game over stops.
    eng::RoutineList runningRoutines;

    static eng::Event onPlayModeEvent;
    static eng::Event onGameOverEvent;
    static eng::Event continueGameWithNewLifeEvent;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void StartPlayModeEvent();
    void ResetValues();
    void StartGameOver();
    void InstantGameOver();
    void OnGameOver();
    void CallContinueGame();
    void OnContinueGame();
    // The safe-mode routine; the caller starts it and lists its handle in runningRoutines.
    eng::Routine AfterContinueSafeMode(float changeInSpeed, float effectTime);
    void ChangeGamePlaySpeed(float change);
    void PauseGame();
    void OnlyPauseNotShowPause();
    void OutOfPause();
    void PlayPlayTimeMusic();
    void StopPlayTimeMusic();
    void ReLoad();
    void InstantiateCanvas();
    eng::TextMesh* InstantiateTextOnObjOnWorld(eng::Vec3 pos);
    eng::TextMesh* InstantiateTextOnObjOnMainCamera(eng::Vec3 pos);

    // The continue decision at the end of the game-over routine.
    void ContinueDecision();

  private:
    eng::Routine GameOverRoutine();
    eng::Routine ShakeRoutine();
    eng::TextMesh* PlaceText(const eng::PrefabRef& prefab, eng::GameObject* canvas, eng::Vec3 pos);
};
