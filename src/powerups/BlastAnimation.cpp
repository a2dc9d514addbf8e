/*
 * Drives the look of a blast from one running age: each frame the age sets the object's scale,
 * tilt and sprite opacity. Start looks up the sprite once; without one the object still grows and
 * churns but does not fade.
 */
#include "powerups/BlastAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ExactMath.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace {
constexpr float kOpenSeconds = 0.15f;
constexpr float kFadeSeconds = 0.35f;
constexpr float kChurnRate = 9.0f; // radians per second
} // namespace

void BlastAnimation::Start() { _sprite = gameObject->GetComponent<eng::SpriteRenderer>(); }

void BlastAnimation::Update() {
    _age += eng::Time::DeltaTime();
    const float open = std::clamp(_age / kOpenSeconds, 0.0f, 1.0f);
    // Ease out: fast at first, settling at full size.
    const float grown = 0.35f + 0.65f * (1 - (1 - open) * (1 - open));
    // One wave drives both axes in opposite directions: at churn 1 the width is 7% over and the
    // height 6% under.
    const float churn = eng::ExactSin(_age * kChurnRate);
    const float sx = grown * (1 + 0.07f * churn), sy = grown * (1 - 0.06f * churn);
    gameObject->SetLocalScale({sx, sy, 1});
    gameObject->SetLocalRotation(4.0f * eng::ExactSin(_age * kChurnRate * 0.5f));
    if (_sprite) {
        // With lifeTime 3 the fade begins at age 2.65.
        const float fade = std::clamp((lifeTime - _age) / kFadeSeconds, 0.0f, 1.0f);
        _sprite->color.a = fade * (0.85f + 0.15f * eng::ExactSin(_age * kChurnRate * 2.3f));
    }
}
