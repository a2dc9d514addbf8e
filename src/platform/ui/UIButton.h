#pragma once
// A tap target. A click is the finger going down on the button and coming up over it, with no
// scroll view drag taking the press away on the way; it fires onClick once. While the finger is down
// and over it, the target graphic is darkened by pressedTint; when not interactable it is drawn with
// disabledTint and ignores the finger (still taking it, so a greyed button does not let touches
// through). The button plays no sound: the page wires that as a listener.
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGraphic.h"
#include "platform/ui/UIPointerTarget.h"

namespace eng {

class UIText;

class UIButton : public Component, public UIPointerTarget {
  public:
    bool interactable = true;
    // Tinted by the state; null means the first graphic on the button's own object.
    Ref<UIGraphic> targetGraphic;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    UIEvent<> onClick;

    // The finger went down on the button and is over it now.
    bool IsPressed() const { return _held && _inside && interactable; }
    // Fires onClick as a tap would, when interactable and shown (the autopilot, keyboard shortcuts).
    void Click();
    // The first text under the button (its label), or null.
    UIText* Label() const;
    // Applies the state tint to the target graphic; UISystem::Draw calls it before drawing.
    void RefreshVisual();

    bool HandlesPress() const override { return true; }
    void OnPointerDown(const UIPointer&) override;
    void OnPointerHover(bool inside) override { _inside = inside; }
    void OnPointerUp(const UIPointer&) override;
    void OnPointerClick(const UIPointer&) override { Click(); }
    void OnHierarchyActiveChanged(bool active) override;

  private:
    bool _held = false;
    bool _inside = false;
};

} // namespace eng
