#pragma once
// Something a canvas draws in a control's rectangle (image, text). A graphic with raycastTarget set
// takes the finger where it lies, even when fully transparent (an invisible blocker).
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Renderer;

class UIGraphic : public Component {
  public:
    Color color = White(); // set by the page; alpha is opacity
    bool raycastTarget = true;

    // color times the state tint of the control that targets this graphic (a pressed button darkens).
    Color DrawColor() const;
    // Set by buttons and sliders on their target graphic.
    void SetStateTint(Color tint) { _stateTint = tint; }
    Color StateTint() const { return _stateTint; }

    // Draws into the box given in output pixels (top-left origin, y down); pixelsPerUnit converts
    // reference pixels (font sizes) to output pixels. Called by UISystem::Draw with the clip set.
    virtual void Draw(Renderer& renderer, float left, float top, float width, float height,
                      float pixelsPerUnit) = 0;

  private:
    Color _stateTint = White();
};

} // namespace eng
