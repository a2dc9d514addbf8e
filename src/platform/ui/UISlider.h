#pragma once
// A horizontal slider: value in [minValue, maxValue], shown by a fill (stretched from the left to
// the value) and a handle (centred on the value), both placed by the slider. The track is the
// handle's parent rectangle (else the fill's parent's, else the slider's own). The finger going down
// on the track sets the value there; down on the handle keeps the grab point. Dragging follows the
// finger from its first movement. onValueChanged fires for each change (also from SetValue);
// onDragEnd once when a drag ends (also when the slider is hidden mid-drag); onClick when the finger
// went down and up on the slider without moving (a tap on a switch).
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGraphic.h"
#include "platform/ui/UIPointerTarget.h"
#include "platform/ui/UIRect.h"

namespace eng {

class UIImage;

class UISlider : public Component, public UIPointerTarget {
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<UIRect> fillRect;
    Ref<UIRect> handleRect;
    // Tinted while pressed; null means the handle's graphic.
    Ref<UIGraphic> targetGraphic;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    UIEvent<float> onValueChanged;
    UIEvent<> onDragBegin;
    UIEvent<> onDragEnd;
    UIEvent<> onClick;

    // The value clamped to the current range.
    float Value() const;
    // Clamps (and rounds for wholeNumbers); fires onValueChanged when the value changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0 at minValue, 1 at maxValue.
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    bool IsPressed() const { return _held && interactable; }
    bool IsDragging() const { return _dragging; }
    UIImage* FillImage() const;
    UIImage* HandleImage() const;

    // Places fill and handle and applies the state tint; UISystem::Draw calls it before drawing.
    void RefreshVisual();

    bool HandlesPress() const override { return true; }
    bool HandlesDrag() const override { return true; }
    bool UsesDragThreshold() const override { return false; }
    void OnPointerDown(const UIPointer& p) override;
    void OnPointerUp(const UIPointer&) override;
    void OnPointerClick(const UIPointer&) override;
    void OnBeginDrag(const UIPointer&) override;
    void OnDrag(const UIPointer& p) override;
    void OnEndDrag(const UIPointer&) override;
    void OnHierarchyActiveChanged(bool active) override;

  private:
    float Clamped(float v) const;
    void Set(float v, bool notify);
    UIFrame TrackFrame() const;
    void FollowFinger(const UIPointer& p);

    float _value = 0;
    float _grabOffset = 0; // pixels between the finger and the handle's centre
    bool _held = false;
    bool _dragging = false;
    bool _dragged = false; // this press became a drag
};

} // namespace eng
