#pragma once
// Put on a floating text object that must clean itself up: it removes itself at game over and once
// its centre is more than 2 world units below the bottom of the screen, whatever its size.
#include "field/FieldObject.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

class TextOnModel : public FieldObject {
  public:
    static constexpr float kOutOfBoundryMargin = 2.0f; // world units

    void Start() override;

    // Traces before and after, then destroys the text's object.
    void DestroyObjImmediatly();

  private:
    void RemoveFromField() override { DestroyObjImmediatly(); }
};
