/*
 * Keeps one number within a range and maps it to and from horizontal positions on a track. Finger
 * input goes through FollowFinger to SetNormalizedValue, and value changes end in Set, which
 * stores, repositions the visuals and then notifies. A press sets _held, a drag sets _dragging,
 * and _dragged outlives the drag so that its release isn't taken for a click.
 */
#include "platform/ui/UISlider.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/UIImage.h"

namespace eng {

// The limits may be given in either order. NaN and both infinities become the lower limit.
float UISlider::Clamped(float v) const {
    const float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
    if (!std::isfinite(v)) v = lo;
    v = v < lo ? lo : (v > hi ? hi : v);
    return wholeNumbers ? std::round(v) : v;
}

float UISlider::Value() const { return Clamped(_value); }

void UISlider::SetValue(float value) { Set(value, true); }
void UISlider::SetValueWithoutNotify(float value) { Set(value, false); }

void UISlider::Set(float v, bool notify) {
    v = Clamped(v);
    // Compared with the value as the current range shows it, so a range change alone isn't
    // reported here. The new value is stored before the event, so listeners already read it.
    const bool changed = v != Value();
    _value = v;
    RefreshVisual();
    if (changed && notify) onValueChanged.Invoke(v);
}

float UISlider::NormalizedValue() const {
    const float span = maxValue - minValue;
    // Equal limits would divide by zero. A descending range works: from 10 to 0, a value of 7.5
    // gives -2.5 / -10 = 0.25.
    return span == 0 ? 0 : (Value() - minValue) / span;
}

void UISlider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

UIImage* UISlider::FillImage() const {
    UIRect* r = fillRect.Get();
    return r ? r->gameObject->GetComponent<UIImage>() : nullptr;
}

UIImage* UISlider::HandleImage() const {
    UIRect* r = handleRect.Get();
    return r ? r->gameObject->GetComponent<UIImage>() : nullptr;
}

void UISlider::RefreshVisual() {
    const float t = NormalizedValue();
    if (UIRect* f = fillRect.Get()) {
        // Only the x anchors belong to the slider; the y anchors keep what the layout gave them.
        f->anchorMin = {0, f->anchorMin.y};
        f->anchorMax = {t, f->anchorMax.y};
    }
    if (UIRect* h = handleRect.Get()) {
        h->anchorMin = {t, h->anchorMin.y};
        h->anchorMax = {t, h->anchorMax.y};
    }
    UIGraphic* g = targetGraphic.Get();
    if (!g) g = HandleImage();
    if (g) g->SetStateTint(!interactable ? disabledTint : (IsPressed() ? pressedTint : White()));
}

UIFrame UISlider::TrackFrame() const {
    if (UIRect* h = handleRect.Get(); h && h->gameObject->Parent())
        return UIRect::FrameOf(*h->gameObject->Parent());
    if (UIRect* f = fillRect.Get(); f && f->gameObject->Parent())
        return UIRect::FrameOf(*f->gameObject->Parent());
    return UIRect::FrameOf(*gameObject);
}

void UISlider::FollowFinger(const UIPointer& p) {
    const UIFrame track = TrackFrame();
    if (!(track.width > 0)) return;
    // With the track at 100, 200 wide, and a grab offset of 10, a finger at 160 gives (160 - 10 -
    // 100) / 200 = 0.25.
    const float t = (p.position.x - _grabOffset - track.x) / track.width;
    SetNormalizedValue(t < 0 ? 0 : (t > 1 ? 1 : t));
}

void UISlider::OnPointerDown(const UIPointer& p) {
    if (!interactable) return;
    _held = true;
    _dragged = false;
    _grabOffset = 0;
    UIRect* h = handleRect.Get();
    const UIFrame hf = h ? UIRect::FrameOf(*h->gameObject) : UIFrame{};
    // Grabbing the handle off its centre must not move the value, so the distance is remembered
    // and FollowFinger subtracts it.
    if (h && h->gameObject->ActiveInHierarchy() && hf.Contains(p.position))
        _grabOffset = p.position.x - hf.Center().x;
    else
        FollowFinger(p);
}

void UISlider::OnPointerUp(const UIPointer&) { _held = false; }

void UISlider::OnPointerClick(const UIPointer&) {
    if (interactable && !_dragged && gameObject->ActiveInHierarchy()) onClick.Invoke();
}

void UISlider::OnBeginDrag(const UIPointer&) {
    if (!interactable) return;
    _dragging = _dragged = true;
    onDragBegin.Invoke();
}

void UISlider::OnDrag(const UIPointer& p) {
    if (_dragging) FollowFinger(p);
}

void UISlider::OnEndDrag(const UIPointer&) {
    // Doesn't ask for interactable, so a drag that began still reports its end if the slider was
    // disabled meanwhile.
    if (!_dragging) return;
    _dragging = false;
    onDragEnd.Invoke();
}

void UISlider::OnHierarchyActiveChanged(bool active) {
    if (active) return;
    _held = false;
    if (_dragging) {
        // Cleared before the event, so an OnEndDrag that UISystem sends afterwards returns early
        // and the end is reported once.
        _dragging = false;
        onDragEnd.Invoke();
    }
}

} // namespace eng
