#pragma once
// One body segment. Every frame it follows the object ahead of it: exactly gapBetweenNodes.y below
// it, and easing sideways towards its x at the head's followingSpeed, so a sideways move of the head
// travels down the body as a curve. Hidden nodes keep following.
//
// Order: the snake manager creates the nodes from the head towards the tail, and Update runs in
// creation order after the physics step has moved the head, so each node sees its leader's position
// of the same frame and the spacing is exact in every frame.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class SnakeNodes : public eng::Behaviour {
  public:
    // Set by the snake manager when it creates the node.
    eng::Ref<eng::GameObject> leadingNode; // the head for node 1, the previous node otherwise
    int nodeNumber = 0;                    // 1 right behind the head; identification only

    // Measured when first started.
    eng::Vec3 gapBetweenNodes; // (0, centre-to-centre distance below the leader, 0)
    eng::Vec3 originalPos;     // home, restored at game over

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The skin is SnakeManager's to put on (SnakeManager::WearSkin).
    void OnGameOver();

  private:
    eng::Subscription _onGameOver;
};
