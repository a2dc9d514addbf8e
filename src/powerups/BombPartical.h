#pragma once
// The short burst shown where the blast destroyed a block. It removes itself after `lifeTime`
// seconds of game time, or at game over.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "powerups/BombParticalSettings.h"

class BombPartical : public eng::Behaviour, public BombParticalSettings {
  public:
    void Start() override;
    void OnDestroy() override;

    void DestroyObjImmediately();

  private:
    eng::Routine DestroyAfterLifeTime(float seconds);
    eng::Subscription _onGameOver;
};
