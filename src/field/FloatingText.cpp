/*
 * Animates a short-lived text from its age alone: each update moves, scales and fades it until
 * lifeTime is reached, then destroys its object.
 */
#include "field/FloatingText.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/TextMesh.h"

namespace {
constexpr float kPopSeconds = 0.1f;
} // namespace

void FloatingText::Start() {
    _text = gameObject->GetComponent<eng::TextMesh>();
    // The starting alpha is kept so that the fade scales it instead of replacing it.
    if (_text) _alpha = _text->color.a;
}

void FloatingText::Update() {
    const float dt = eng::Time::DeltaTime();
    _age += dt;
    if (_age >= lifeTime) {
        if (!gameObject->PendingDestroy()) eng::Destroy(gameObject);
        return;
    }
    gameObject->Translate({0, riseSpeed * dt, 0});
    const float pop = std::clamp(1 - _age / kPopSeconds, 0.0f, 1.0f);
    // Squaring makes the shrink fast at first and gentle at the end: with popScale 1.45 at age
    // 0.05, pop is 0.5 and the scale 1 + 0.45 * 0.25 = 1.1125.
    const float s = 1 + (popScale - 1) * pop * pop;
    gameObject->SetLocalScale({s, s, 1});
    // Full for the first half of its life, then fading out.
    if (_text) _text->color.a = _alpha * std::clamp(2 * (1 - _age / lifeTime), 0.0f, 1.0f);
}
