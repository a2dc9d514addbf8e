#pragma once
// What a control implements to get the finger from UISystem. A control is a Component that also
// derives from this interface. The touch goes to the topmost raycast-target graphic under the finger;
// from that object up to its canvas, the first component that HandlesPress gets the press and click,
// and the first that HandlesDrag gets the drag (a button inside a scroll view: the button is pressed,
// and once the finger moves past the drag threshold the press is cancelled and the view drags).
#include "platform/engine/Math.h"

namespace eng {

// One finger event. Positions are play-area pixels with the origin at the bottom-left (Input's).
struct UIPointer {
    Vec2 position;
    Vec2 pressPosition; // where the finger went down
    Vec2 delta;         // movement since the previous event of this touch
};

class UIPointerTarget {
  public:
    virtual ~UIPointerTarget() = default;

    virtual bool HandlesPress() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    // False: the drag begins with the first movement rather than past the drag threshold (sliders).
    virtual bool UsesDragThreshold() const { return true; }

    virtual void OnPointerDown(const UIPointer&) {}
    // While pressed: whether the finger is over this control now.
    virtual void OnPointerHover(bool /*inside*/) {}
    virtual void OnPointerUp(const UIPointer&) {}
    // Down and up on this control with no drag taking the press away.
    virtual void OnPointerClick(const UIPointer&) {}

    // The finger went down on this drag target (a scroll view stops gliding here).
    virtual void OnInitializePotentialDrag(const UIPointer&) {}
    virtual void OnBeginDrag(const UIPointer&) {}
    virtual void OnDrag(const UIPointer&) {}
    // Every begun drag ends once, at release; a control hidden mid-drag ends its drag as it hides.
    virtual void OnEndDrag(const UIPointer&) {}
};

} // namespace eng
