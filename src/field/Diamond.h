#pragma once
// The liquid power-up pickup (generator type liquidPowerUP, tag liquidPoweUP): collecting it grants
// safe mode, which the head does. The pickup plays its effect from start and removes itself once its
// top edge is below the bottom of the screen; it goes with its tile at game over.
#include "field/DiamondSettings.h"
#include "field/FieldObject.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace eng {
class ParticleSystem;
}

class Diamond : public FieldObject {
  public:
    eng::Ref<eng::ParticleSystem> effectParticalSystem; // played from start; set by the template

    void Start() override;

    // Collected or scrolled out: removes the pickup; nothing when it is already going.
    void DestroyObjImmediately();

  private:
    void RemoveFromField() override { DestroyObjImmediately(); }
};
