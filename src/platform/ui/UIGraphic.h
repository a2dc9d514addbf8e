#pragma once
// Something a canvas draws in a control's rectangle (image, text). A graphic with raycastTarget set
// takes the finger where it lies, even when fully transparent (an invisible blocker).
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Renderer;

// The horizontal fade of a viewport that fades its children at its edges, in output pixels: full
// opacity from `band` inside either edge, none at the edge.
struct UIEdgeFade {
    float left = 0, right = 0, band = 0;
    // The opacity factor at output x (smoothed, so the fade has no visible start).
    float At(float x) const;
};

class UIGraphic : public Component {
  public:
    Color color = White(); // set by the page; alpha is opacity
    bool raycastTarget = true;

    // color times the state tint of the control that targets this graphic (a pressed button darkens),
    // and the edge fade of the draw in progress.
    Color DrawColor() const;
    // Set by buttons and sliders on their target graphic.
    void SetStateTint(Color tint) { _stateTint = tint; }

    // Draws into the box given in output pixels (top-left origin, y down); pixelsPerUnit converts
    // reference pixels (font sizes) to output pixels. Called by UISystem::Draw with the clip set.
    virtual void Draw(Renderer& renderer, float left, float top, float width, float height,
                      float pixelsPerUnit) = 0;
    // Draws inside a fading viewport. By default the whole graphic takes the fade at its centre;
    // an image fades across its width.
    virtual void DrawFaded(Renderer& renderer, float left, float top, float width, float height,
                           float pixelsPerUnit, const UIEdgeFade& fade);

  protected:
    // Opacity factor of the draw in progress (DrawColor includes it).
    float _fade = 1;

  private:
    Color _stateTint = White();
};

} // namespace eng
