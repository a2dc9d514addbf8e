#pragma once
// Draws a sprite at its object's transform, tinted, in sorting order.
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Sprite.h"

namespace eng {

struct Bounds {
    Vec3 center;
    Vec3 size; // full extents; z is 0 for flat sprites
};

class SpriteRenderer : public Component {
  public:
    SpriteRenderer();
    ~SpriteRenderer() override;

    SpriteRef sprite;
    Color color = White();
    bool enabled = true;
    int sortingOrder = 0;

    // The world-space axis-aligned box of the sprite as drawn now (position, rotation, scale).
    Bounds WorldBounds() const;
    uint64_t Sequence() const { return _sequence; }

    // The pixel size the world renderer last drew it at (0 before its first draw): a sprite whose
    // size is changing is scaled from a texture already made until it settles.
    int drawnPixelW = 0, drawnPixelH = 0;
    // The step (Renderer::Step) at which that size was new: it is still changing until a later one.
    uint64_t drawnSizeStep = 0;
    // What the world renderer last had made ahead for it while it was not drawn (a power-up's
    // sprite before the first pickup).
    PrefetchNote prefetched;

  private:
    uint64_t _sequence;
};

} // namespace eng
