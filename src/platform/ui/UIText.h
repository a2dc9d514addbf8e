#pragma once
// A line (or '\n'-broken lines) of text in its control's rectangle: left, centred or right by
// alignment, vertically centred. fontSize is in reference pixels and scales with the canvas. Not a
// raycast target unless asked, so a HUD text does not block steering touches.
#include <string>

#include "platform/render/FontCache.h"
#include "platform/ui/UIGraphic.h"

namespace eng {

class UIText : public UIGraphic {
  public:
    UIText() { raycastTarget = false; }

    std::string text;
    float fontSize = 48;
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    // Text wider than the rectangle is drawn smaller to fit its width.
    bool shrinkToFit = false;

    void Draw(Renderer& renderer, float left, float top, float width, float height,
              float pixelsPerUnit) override;
};

} // namespace eng
