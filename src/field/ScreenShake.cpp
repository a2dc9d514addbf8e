#include "field/ScreenShake.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"

ScreenShake* ScreenShake::instance = nullptr;

void ScreenShake::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
    _camera = gameObject->GetComponent<eng::Camera>();
}

void ScreenShake::OnDestroy() {
    if (_camera) _camera->drawOffset = {0, 0};
    if (instance == this) instance = nullptr;
}

void ScreenShake::Kick() {
    _startedAt = eng::Time::UnscaledTime();
    if (_camera) _camera->HoldPicture(hitStopSeconds);
}

bool ScreenShake::Shaking() const {
    return _startedAt >= 0 && eng::Time::UnscaledTime() - _startedAt < double(shakeSeconds);
}

// After the camera has followed the head: the offset rides on this frame's view. Two sines of
// unrelated rates make an irregular path with no random draw.
void ScreenShake::LateUpdate() {
    if (!_camera) return;
    if (!Shaking()) {
        _camera->drawOffset = {0, 0};
        return;
    }
    const auto t = float(eng::Time::UnscaledTime() - _startedAt);
    const float left = 1.0f - t / shakeSeconds;
    const float a = shakeAmplitude * left * left;
    _camera->drawOffset = {a * std::sin(t * 83.0f), a * 0.6f * std::cos(t * 61.0f + 0.7f)};
}
