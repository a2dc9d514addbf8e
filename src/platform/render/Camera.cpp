/*
 * Answers view questions from the Screen size, the camera object's position and orthographicSize,
 * and tracks which camera is the main one. Every camera enters itself in ComponentList while it
 * exists; a shared reference names the main one, and Main() refills it from that list when it is
 * empty.
 */
#include "platform/render/Camera.h"

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/engine/Time.h"

#include <algorithm>

namespace eng {
namespace {
Ref<Camera>& MainRef() {
    static Ref<Camera> main;
    return main;
}
} // namespace

Camera::Camera() {
    ComponentList<Camera>::Add(this);
    if (!MainRef()) MainRef() = Ref<Camera>(this);
}

Camera::~Camera() { ComponentList<Camera>::Remove(this); }

void Camera::HoldPicture(double seconds) {
    if (seconds <= 0) return;
    // The 0.2 limit applies to each call, and a shorter hold cannot cut a longer one: 0.5
    // requested at time 10 lasts until 10.2, and 0.05 requested at 10.1 leaves that unchanged.
    _holdUntil = std::max(_holdUntil, Time::UnscaledTime() + std::min(seconds, 0.2));
}

bool Camera::HoldingPicture() const { return Time::UnscaledTime() < _holdUntil; }

float Camera::Aspect() const { return float(Screen::Width()) / float(Screen::Height()); }
int Camera::PixelWidth() const { return Screen::Width(); }
int Camera::PixelHeight() const { return Screen::Height(); }
float Camera::PixelsPerUnit() const {
    return orthographicSize > 0 ? float(Screen::Height()) / (2 * orthographicSize) : 1.0f;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Vec3 c = gameObject->Position();
    const float w = float(Screen::Width()), h = float(Screen::Height());
    // Maps 0..width to -1..1 around the centre: on a height of 1000 with size 5, screen y 250 lies
    // 2.5 units below the camera.
    return {c.x + (screen.x / w * 2 - 1) * orthographicSize * Aspect(),
            c.y + (screen.y / h * 2 - 1) * orthographicSize, 0};
}

// Returns null when there is no camera in the list to take over.
Camera* Camera::Main() {
    if (Camera* c = MainRef().Get()) return c;
    auto& all = ComponentList<Camera>::All();
    if (!all.empty()) MainRef() = Ref<Camera>(all.front());
    return MainRef().Get();
}

void Camera::MakeMain() { MainRef() = Ref<Camera>(this); }

} // namespace eng
