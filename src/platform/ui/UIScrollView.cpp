/*
 * Moves `content` sideways by changing its anchoredPosition.x, the one place the scroll position
 * is kept. Each operation measures the content afresh with GetBounds, works out a new left edge in
 * viewport units and hands the difference to MoveContent. While the finger drags, OnDrag places
 * the content and LateUpdate only samples its speed into _velocity; once _dragging is false,
 * LateUpdate uses that speed to glide or spring back.
 */
#include "platform/ui/UIScrollView.h"

#include <cmath>

#include "platform/engine/ExactMath.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace eng {
namespace {
// A drag past the end moves the content less and less, never more than a viewport.
float RubberDelta(float overStretch, float viewSize) {
    // With a 1000 wide view, 200 past the end gives about 99.
    return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize *
           (overStretch < 0 ? -1.0f : 1.0f);
}

// Critically damped spring towards target; velocity is updated. Stops exactly on the target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps an elasticity of 0 from dividing by zero.
    smoothTime = std::fmax(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True once the step has reached or crossed the target from either side, so the spring can't
    // swing past it.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}
} // namespace

bool UIScrollView::GetBounds(Bounds& b) const {
    UIRect* c = content.Get();
    if (!c) return false;
    const UIFrame view = UIRect::FrameOf(*gameObject);
    const UIFrame cf = UIRect::FrameOf(*c->gameObject);
    // Written as negations so that NaN fails too; the scale is divided by below.
    if (!(view.scale.x > 0) || !(view.width > 0)) return false;
    b.pixelsPerUnit = view.scale.x;
    b.viewWidth = view.width / view.scale.x;
    b.contentMin = (cf.x - view.x) / view.scale.x;
    b.contentMax = b.contentMin + cf.width / view.scale.x;
    // Content narrower than the view rests where its pivot puts it.
    const float narrower = b.viewWidth - (b.contentMax - b.contentMin);
    // Pads the bounds to exactly the view's width, so Offset is 0 only at rest. Content 400 wide
    // in a 1000 view with pivot 0.5 gets 300 on each side and rests at 300..700.
    if (narrower > 0) {
        b.contentMin -= narrower * c->pivot.x;
        b.contentMax += narrower * (1 - c->pivot.x);
    }
    return true;
}

float UIScrollView::Offset(const Bounds& b, float delta) const {
    const float lo = b.contentMin + delta, hi = b.contentMax + delta;
    if (lo > 0) return -lo;
    if (hi < b.viewWidth) return b.viewWidth - hi;
    return 0;
}

void UIScrollView::MoveContent(float delta) {
    UIRect* c = content.Get();
    // A NaN added to anchoredPosition would stay there for good.
    if (!c || delta == 0 || !std::isfinite(delta)) return;
    const UIFrame view = UIRect::FrameOf(*gameObject);
    const GameObject* parent = c->gameObject->Parent();
    const float parentScale = parent ? UIRect::FrameOf(*parent).scale.x : view.scale.x;
    if (!(parentScale > 0)) return;
    // anchoredPosition counts in the units of the content's parent, which may be scaled
    // differently from the view: at view scale 1 and parent scale 0.5, a delta of 10 adds 20.
    c->anchoredPosition.x += delta * view.scale.x / parentScale;
}

float UIScrollView::NormalizedPosition() const {
    Bounds b;
    if (!GetBounds(b)) return 0;
    const float hidden = b.contentMax - b.contentMin - b.viewWidth;
    if (hidden <= 0.001f) return b.contentMin < 0 ? 1.0f : 0.0f;
    return -b.contentMin / hidden;
}

void UIScrollView::SetNormalizedPosition(float position) {
    Bounds b;
    if (!GetBounds(b) || !std::isfinite(position)) return;
    const float hidden = b.contentMax - b.contentMin - b.viewWidth;
    if (hidden <= 0.001f) return;
    // Content 3000 wide in a 1000 view hides 2000, so position 0.25 puts the left edge at -500.
    MoveContent(-position * hidden - b.contentMin);
}

void UIScrollView::LateUpdate() {
    Bounds b;
    if (!GetBounds(b)) return;
    const float dt = Time::UnscaledDeltaTime();
    if (!(dt > 0)) return;
    float pos = b.contentMin;
    const float offset = Offset(b, 0);
    if (!_dragging && (offset != 0 || _velocity.x != 0)) {
        if (movementType == Movement::Elastic && offset != 0) {
            float speed = _velocity.x;
            pos = SmoothDamp(pos, pos + offset, speed, elasticity, dt);
            _velocity.x = std::fabs(speed) < 1 ? 0 : speed;
        } else if (inertia) {
            // Raising the rate to dt makes the glide independent of frame rate: 0.135 leaves about
            // 97% after 1/60 s.
            _velocity.x *= ExactPow(decelerationRate, dt);
            if (std::fabs(_velocity.x) < 1) _velocity.x = 0;
            pos += _velocity.x * dt;
        } else {
            _velocity.x = 0;
        }
        if (movementType == Movement::Clamped) {
            // Checks the place about to be taken, so a fast glide stops at the end within the same
            // frame.
            const float clampBy = Offset(b, pos - b.contentMin);
            if (clampBy != 0) {
                pos += clampBy;
                _velocity.x = 0;
            }
        }
        MoveContent(pos - b.contentMin);
    }
    if (_dragging && inertia) {
        // The release velocity is the recent drag speed, smoothed over a few frames.
        const float now = (b.contentMin - _previousMin) / dt;
        const float t = std::fmin(1.0f, dt * 10);
        _velocity.x += (now - _velocity.x) * t;
    }
    // While dragging, pos is still the measured edge, so the next frame's difference is the
    // finger's movement.
    _previousMin = pos;
}

void UIScrollView::OnDisable() {
    _velocity = {};
    if (_dragging) {
        // Listeners that track the drag see it end, rather than stay dragging while hidden.
        _dragging = false;
        onDragEnd.Invoke();
    }
}

void UIScrollView::OnBeginDrag(const UIPointer& p) {
    Bounds b;
    if (!GetBounds(b)) return;
    _dragging = true;
    _pointerStartX = p.position.x;
    _contentStart = b.contentMin;
    // Keeps movement from before the drag out of the first speed sample.
    _previousMin = b.contentMin;
    onDragBegin.Invoke();
}

void UIScrollView::OnDrag(const UIPointer& p) {
    Bounds b;
    if (!_dragging || !GetBounds(b)) return;
    // Measured from the drag's start rather than added up per event, so the damping below doesn't
    // compound.
    float pos = _contentStart + (p.position.x - _pointerStartX) / b.pixelsPerUnit;
    const float offset = Offset(b, pos - b.contentMin);
    pos += offset;
    if (offset != 0 && movementType == Movement::Elastic) pos -= RubberDelta(offset, b.viewWidth);
    MoveContent(pos - b.contentMin);
}

void UIScrollView::OnEndDrag(const UIPointer&) {
    // UISystem also ends the drag of a hidden view; OnDisable has cleared the flag by then, so
    // onDragEnd isn't fired twice.
    if (!_dragging) return;
    _dragging = false;
    onDragEnd.Invoke();
}

} // namespace eng
