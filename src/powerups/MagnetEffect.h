#pragma once
// The magnet's attraction area: a box trigger tagged magnetEffect riding `gapBetWeenPlayer` ahead of
// the snake head for `lifeTime` seconds of game time, while a HUD bar with its icon runs down. Balls
// that enter it pull themselves in. All live areas share one bar index.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/render/Sprite.h"
#include "powerups/MagnetEffectSettings.h"

namespace eng {
class BoxCollider2D;
class Rigidbody2D;
} // namespace eng

class MagnetEffect : public eng::Behaviour, public MagnetEffectSettings {
  public:
    static int progressBarNumber; // the bar the magnets use; -1 when none is claimed

    eng::Vec3 gapBetWeenPlayer{0, 2, 0}; // offset from the head, world units
    eng::SpriteRef icon;                 // the area's own sprite, shown in its HUD bar

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

    // Destroys the area and releases the shared bar index.
    void DestroyObjImmediately();

  private:
    eng::Routine Countdown();
    void FollowHead();
    eng::Rigidbody2D* _rigidBody = nullptr;
    eng::BoxCollider2D* _collider = nullptr;
    void ClaimBarAfterContinue();
    eng::Subscription _onGameOver, _onContinue;
};
