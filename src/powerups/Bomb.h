#pragma once
// The bomb pickup lying in a row. When the snake head enters its trigger it turns into a blast area
// (BombEffect) riding ahead of the head, and the pickup goes. Also removed at game over and once
// its top edge is below the bottom of the screen.
#include "field/FieldObject.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "powerups/BombSettings.h"

class Bomb : public FieldObject {
  public:
    // Height above the head at which the area is made; from its first frame it moves itself to
    // head + its own gap.
    static constexpr float kEffectSpawnHeight = 10.0f;

    eng::PrefabRef bombEffect;               // blast-area template; set by the template
    eng::Ref<eng::GameObject> createdEffect; // the area made on pickup

    void Start() override;
    void OnTriggerEnter(eng::GameObject& other) override;

    // Logs "Bomb Collect." and destroys the pickup.
    void DestroyObjImmediatly();

  private:
    void RemoveFromField() override { DestroyObjImmediatly(); }
};
