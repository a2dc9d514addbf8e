#pragma once
// Keeps the camera's whole view covered by the field's background pattern wherever the camera
// stands. The run's tiles go at game over while the camera stays where the run ended, so the pages
// shown after a run would otherwise show the pattern cut off by a plain band. Copies of the tile are
// drawn under the run's tiles, on the same grid from the home tile, so they match the tiles exactly
// where both are drawn. They are only drawn while no run is being played (a run lays its own).
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/render/Sprite.h"

namespace eng {
class SpriteRenderer;
}

class BackgroundFill : public eng::Behaviour {
  public:
    // Set by the scene.
    eng::SpriteRef tileSprite;
    eng::Vec3 homeTilePosition; // the grid's origin: the home tile's centre
    float tileStep = 16;        // world units between neighbouring tiles' centres
    int sortingOrder = -101;    // under the run's tiles

    void Start() override;
    void LateUpdate() override;

  private:
    std::vector<eng::SpriteRenderer*> _copies;
};
