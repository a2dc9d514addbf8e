/*
 * Lists each sprite renderer while it lives, numbers it by creation to settle sorting ties, and
 * works out its world box from the object's transform.
 */
#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"

namespace eng {
namespace {
uint64_t g_drawSequence = 0;
}

SpriteRenderer::SpriteRenderer() : _sequence(++g_drawSequence) { ComponentList<SpriteRenderer>::Add(this); }
SpriteRenderer::~SpriteRenderer() { ComponentList<SpriteRenderer>::Remove(this); }

Bounds SpriteRenderer::WorldBounds() const {
    const Vec3 p = gameObject->Position();
    if (!sprite) return {p, {0, 0, 0}};
    const Vec3 s = gameObject->LossyScale();
    const float w = std::fabs(sprite->width * s.x), h = std::fabs(sprite->height * s.y);
    const float a = gameObject->Rotation() * kDegToRad;
    const float c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    // Box around the turned rectangle: 4 x 2 at 90 degrees gives 2 x 4.
    return {p, {w * c + h * sn, w * sn + h * c, 0}};
}

} // namespace eng
