#pragma once
// The game killer hazard: a solid object tagged gameKiller. Touching it ends the run, except in
// safe mode, where the head removes it (the head decides). The hazard cycles its sprites from start
// until a run is lost; then, at its next frame change, it falls back to its resting sprite (entry 0)
// and stops animating for good. It removes itself once its top edge is below the bottom of the
// screen and goes with its tile at game over.
#include <vector>

#include "field/FieldObject.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/render/Sprite.h"
#include "powerups/GameKillerPowerUPSettings.h"

namespace eng {
class SpriteRenderer;
}

class GameKillerPowerUP : public FieldObject, public GameKillerPowerUPSettings {
  public:
    std::vector<eng::SpriteRef> characterSprite; // animation frames; entry 0 is the resting frame
    eng::SpriteRenderer* _spriteRenderer = nullptr;

    void Start() override;

    // Removed in safe mode or scrolled out; nothing when it is already going.
    void DestroyObjImmediately();
    eng::Routine SpriteChange();

  private:
    void RemoveFromField() override { DestroyObjImmediately(); }
};
