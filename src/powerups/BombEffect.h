#pragma once
// The bomb's blast area. It rides `gapBetWeenPlayer` ahead of the snake head for `lifeTime` seconds
// of game time and destroys every numbered block it touches: each adds its current number to the
// score (the snake's length is not touched) and leaves a burst where it stood. Removed at the end
// of its life or at game over.
//
// The area is a box trigger on a dynamic body of its own (contacts need a dynamic body; the blocks
// are static), moved to head + gap every physics step and placed there every frame.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "powerups/BombEffectSettings.h"

namespace eng {
class BoxCollider2D;
class Rigidbody2D;
} // namespace eng

class BombEffect : public eng::Behaviour, public BombEffectSettings {
  public:
    eng::PrefabRef bombEffectPartical;      // burst template (carries BombPartical); set by the template
    eng::Vec3 gapBetWeenPlayer{0, 2, 0};    // offset from the head, world units
    eng::Ref<eng::GameObject> createdBurst; // the last burst made

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::GameObject& other) override;

    void DestroyObjImmediately();

  private:
    eng::Routine DestroyAfterLifeTime(float seconds);
    void FollowHead();
    void Blast(eng::GameObject& blockObject);
    eng::Rigidbody2D* _rigidBody = nullptr;
    eng::BoxCollider2D* _collider = nullptr;
    eng::Subscription _onGameOver;
};
