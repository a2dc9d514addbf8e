/*
 * Sets a sprite's opacity from its age: a fade-in multiplied by a sine breath. Start hides the
 * sprite so it does not flash before the first Update.
 */
#include "powerups/Pulse.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ExactMath.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/SpriteRenderer.h"

void Pulse::Start() {
    _sprite = gameObject->GetComponent<eng::SpriteRenderer>();
    if (_sprite) _sprite->color.a = 0;
}

void Pulse::Update() {
    if (!_sprite) return;
    _age += eng::Time::DeltaTime();
    const float in = fadeInSeconds > 0 ? std::clamp(_age / fadeInSeconds, 0.0f, 1.0f) : 1.0f;
    // With period 0.8 the peak falls at 0.2 s.
    const float phase = period > 0 ? 0.5f + 0.5f * eng::ExactSin(_age / period * 6.2831853f) : 1.0f;
    _sprite->color.a = in * (minAlpha + (maxAlpha - minAlpha) * phase);
}
