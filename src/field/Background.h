#pragma once
// A background tile of the play field. Every block, ball and pickup of the rows laid on it, and the
// generator's row marker, are its children, so removing a tile removes everything on it. A tile
// removes itself at game over and once its top edge is below the bottom of the screen.
#include "field/FieldObject.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

class Background : public FieldObject {
  public:
    // Set by the scene on the home tile only: the camera's home and the tile every run starts on.
    // It keeps its place for the whole scene and never removes itself.
    bool isHomeTile = false;

    void Start() override;

    // Destroys the tile and with it every object on it; nothing when it is already going.
    void DestroyObjImmediatly();

  private:
    void RemoveFromField() override { DestroyObjImmediatly(); }
};
