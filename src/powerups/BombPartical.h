#pragma once
// The short burst shown where the blast destroyed a block. It removes itself after `lifeTime`
// seconds of game time, or at game over.
#include "platform/config/Schema.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

// Designer settings of the burst template.
struct BombParticalSettings {
    float lifeTime = 0.6f; // seconds of game time
};
const eng::Schema<BombParticalSettings>& BombParticalSettingsSchema();

class BombPartical : public eng::Behaviour, public BombParticalSettings {
  public:
    void Start() override;
    void OnDestroy() override;

    void DestroyObjImmediately();

  private:
    eng::Routine DestroyAfterLifeTime(float seconds);
    eng::Subscription _onGameOver;
};
