/*
 * Keeps two snapshots of drawn positions, one for each of the last two steps. NoteStep shifts the
 * newer into the older and records afresh; Place and PlaceCamera then look up the older position
 * and let Between blend it towards the current one.
 */
#include "platform/render/StepPoses.h"

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace eng {

void StepPoses::NoteStep() {
    ++_steps;
    for (int k = 0; k < 2; ++k) {
        // Swapping reuses the older map's storage. The clear must follow, because emplace would
        // keep a stale position already stored under the same sequence.
        _before[k].swap(_last[k]);
        _last[k].clear();
    }
    Places& sprites = _last[int(Kind::Sprite)];
    Places& texts = _last[int(Kind::Text)];
    // What WorldRenderer draws; something hidden now and shown later elsewhere must not glide there.
    for (auto* s : ComponentList<SpriteRenderer>::All())
        if (s->enabled && s->sprite && s->color.a > 0 && s->gameObject->ActiveInHierarchy())
            sprites.emplace(s->Sequence(), s->gameObject->Position());
    for (auto* t : ComponentList<TextMesh>::All())
        if (t->enabled && !t->text.empty() && t->gameObject->ActiveInHierarchy())
            texts.emplace(t->Sequence(), t->gameObject->Position());
    _cameraBefore = _cameraLast;
    _cameraBeforeAt = _cameraLastAt;
    const Camera* cam = Camera::Main();
    _cameraLast = cam && cam->gameObject ? cam : nullptr;
    if (_cameraLast) _cameraLastAt = cam->gameObject->Position();
}

Vec3 StepPoses::Between(const Vec3* before, Vec3 now, float reach) const {
    // From x 10 to 14 at blend 0.25 this gives 11; with a reach of 3 it gives 14. The negated test
    // also returns now for a NaN distance.
    if (!before || _blend >= 1.0f || !((now - *before).Length() <= reach)) return now;
    return *before + (now - *before) * _blend;
}

Vec3 StepPoses::Place(Kind kind, std::uint64_t sequence, Vec3 now, float reach) const {
    const Places& before = _before[int(kind)];
    const auto it = before.find(sequence);
    return Between(it == before.end() ? nullptr : &it->second, now, reach);
}

Vec3 StepPoses::PlaceCamera(const Camera& camera, Vec3 now, float reach) const {
    // After a switch to another camera the pointers differ, so the view cuts instead of gliding.
    return Between(_cameraBefore == &camera ? &_cameraBeforeAt : nullptr, now, reach);
}

} // namespace eng
