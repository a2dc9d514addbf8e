#pragma once
// The magnet pickup lying in a row. When the snake head enters its trigger it turns into an
// attraction area (MagnetEffect) that rides ahead of the head, and the pickup goes. Also removed at
// game over and once its top edge is below the bottom of the screen.
#include "field/FieldObject.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"

class Magnet : public FieldObject {
  public:
    // Height above the head at which the area is made; from its first frame it follows the head.
    static constexpr float kEffectSpawnHeight = 10.0f;

    eng::PrefabRef magnetEffect;             // attraction-area template; set by the template
    eng::Ref<eng::GameObject> createdEffect; // the area made on pickup

    void Start() override;
    void OnTriggerEnter(eng::GameObject& other) override;

    void DestroyObjImmediately();

  private:
    void RemoveFromField() override { DestroyObjImmediately(); }
};
