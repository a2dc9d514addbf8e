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
    // Renders ahead the text Draw would draw in this box (Renderer::PrepareText) unless the renderer
    // has it; false when nothing was rendered.
    bool Prepare(Renderer& renderer, float width, float pixelsPerUnit);

  private:
    float PixelHeight(Renderer& renderer, float width, float pixelsPerUnit) const;
    // What Prepare last looked at: measuring a text to fit costs the font's layout.
    std::string _prepared;
    float _preparedSize = 0, _preparedWidth = 0, _preparedScale = 0, _preparedHeight = 0;
};

} // namespace eng
