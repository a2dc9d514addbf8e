#pragma once
// The snake's length. Creates the head and a fixed pool of body nodes once, keeps the real length
// (shown on the head) and the number of nodes drawn (capped by the pool), lengthens the snake for
// balls, pays blocks node by node in a timed routine (destroys them outright in safe mode) and
// makes the snake blink while safe mode lasts. Its own object is the node container.
#include <functional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Routine.h"
#include "platform/render/Sprite.h"
#include "snake/SnakeManagerSettings.h"

namespace eng {
class ParticleSystem;
class SpriteRenderer;
} // namespace eng

// Callbacks the head builds from a touched block.
using ChangeTextOnCollidedObj = std::function<void()>; // count the block down by one
using DestroyObjAfterUse = std::function<void()>;      // remove the block

class SnakeManager : public eng::Behaviour, public SnakeManagerSettings {
  public:
    static SnakeManager* instance;

    // Set by the scene.
    std::vector<eng::SpriteRef> snakeHeadSprites; // per skin, indexed by the saved skin number
    std::vector<eng::SpriteRef> snakeNodeSprites;
    eng::PrefabRef snakeHead;                            // cloned once
    eng::Vec3 snakeHeadPosition;                         // where the head template is placed
    eng::PrefabRef snakeNode;                            // cloned once per pool slot
    eng::Ref<eng::ParticleSystem> smallParticalSystem;   // a burst per paid node, at the head's lower edge
    eng::Ref<eng::ParticleSystem> bigParticalSystem;     // a block destroyed, at the head's upper edge
    eng::Ref<eng::ParticleSystem> collectParticalSystem; // a ball collected, where the ball was

    // Pool, index 0 right behind the head. Created at start; live for the whole scene.
    std::vector<eng::Ref<eng::GameObject>> snakeNodes;
    std::vector<eng::Ref<eng::SpriteRenderer>> nodeSpriteRenderers; // also tinted by the game-over shake
    eng::Ref<eng::GameObject> snakeHeadObject;

    int currentRealSnakeNodes = 0;   // the real length, shown on the head
    int currentSnakeNodeVisible = 0; // nodes drawn, counted from index 0; at most the pool size
    eng::Vec2 originalPos;           // rest local position of the node container
    eng::WaitSeconds waitSecondForHidingNode{0};
    eng::WaitSeconds secondForDraggingBack{0.01f};
    bool isHideSnakeRunning = false;
    // The paying, block-destroy and blink routines of the current run. Game over stops them and
    // puts back what they hold (the recoil's speed sign, the stopped climb, the jiggled body), so a
    // run that ends while one is frozen by a pause leaves nothing for the next run to inherit.
    eng::RoutineList runRoutines;
    void ListRunRoutine(eng::RoutineHandle h);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The head's contact entry point: n >= 0 lengthens (a ball), n < 0 pays a block of -n.
    void ChangeSnakeNode(int nodeNumberChange, eng::GameObject* collidedObj,
                         ChangeTextOnCollidedObj changeTextOnCollidedObj,
                         DestroyObjAfterUse destroyObjAfterUse);
    void ShowSnake(int number);
    // 0 starts the game-over sequence; then the real length and the head's text take the value.
    void UpdateAndShowCurrentRealSnakeNode(int realSnakeNode);
    void EnableSnakeNodes();
    void DisableSnakeNodes();
    void InstantiateSnake();
    void ResetValues();
    void OnGameOver();
    void ContinueGame();
    // The blink while safe mode lasts; whoever starts it owns it.
    eng::Routine ChangeSnakeColor();
    void PlayAnimationOfSnake(int sign);
    void PlayBlastAnimationOfSnake();
    void StopBlastAnimationOfSnake();
    void PlayBlastAnimationOfObstecal();
    void StopBlastAnimationOfObstecal();
    eng::Routine AfterBlockDestroy(DestroyObjAfterUse destroyObjAfterUse);
    eng::Routine HideSnakeWithDuration(int number, eng::Ref<eng::GameObject> collidedObj,
                                       ChangeTextOnCollidedObj changeTextOnCollidedObj,
                                       DestroyObjAfterUse destroyObjAfterUse);

    // The saved skin number, or 0 when it is not in both sprite tables or not owned (an older or
    // damaged save).
    int SkinIndex() const;
    // Dresses the head and every node in SkinIndex()'s sprites: at each run start, and between runs
    // as soon as the skin changes, so the hidden snake already holds the art its next run draws
    // (the world renderer makes hidden sprites ahead, and the run's first frame rasterises nothing).
    void WearSkin();
    int PoolSize() const { return int(snakeNodes.size()); }

  private:
    // A burst and a floating "+N" where a ball was collected.
    void ShowCollected(eng::Vec3 at, int number);
    void StopRunRoutines();
    void SetNodeShown(int i, bool shown);
    void PutHeadVisualBack();
    eng::Subscription _onPlayMode, _onGameOver, _onContinue, _onSkinChanged;
};
