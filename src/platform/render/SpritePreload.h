#pragma once
// Art an object brings into the field later, such as the area a pickup turns into, which exists only
// once it is picked up. The world renderer has it made ahead, at the size it will be drawn, on the
// renderer's worker, so its first frame does not rasterise it.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Sprite.h"

namespace eng {

class SpritePreload : public Component {
  public:
    SpritePreload();
    ~SpritePreload() override;

    SpriteRef sprite;
    Vec2 scale{1, 1}; // the lossy scale of the object that will draw it
    PrefetchNote prefetched;
};

} // namespace eng
