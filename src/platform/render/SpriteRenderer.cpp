/*
 * Keeps each sprite drawer in the shared component list from construction to destruction, numbers
 * it by creation, and works out its world box from the object's transform.
 */
#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"

namespace eng {
namespace {
uint64_t NextSequence() {
    // Creation order among the sprite drawers, for ties in drawing order.
    static uint64_t made = 0;
    return ++made;
}
} // namespace

SpriteRenderer::SpriteRenderer() : _sequence(NextSequence()) { ComponentList<SpriteRenderer>::Add(this); }
SpriteRenderer::~SpriteRenderer() { ComponentList<SpriteRenderer>::Remove(this); }

Bounds SpriteRenderer::WorldBounds() const {
    const Vec3 p = gameObject->Position();
    if (!sprite) return {p, {0, 0, 0}};
    const Vec3 s = gameObject->LossyScale();
    // Negative scale mirrors the sprite, so the absolute value keeps the extents positive.
    const float w = std::fabs(sprite->width * s.x), h = std::fabs(sprite->height * s.y);
    const float a = gameObject->Rotation() * kDegToRad;
    const float c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    // Each side adds both edges' projections: 4 by 2 turned 90 degrees gives 2 by 4.
    return {p, {w * c + h * sn, w * sn + h * c, 0}};
}

} // namespace eng
