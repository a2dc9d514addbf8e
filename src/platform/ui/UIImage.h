#pragma once
// A sprite (or, without one, a solid rectangle of its colour) stretched over its control's
// rectangle, tinted by color. fillAmount (0..1) draws only that part, from the left or the bottom
// (from the right or the top when fillReversed), without squashing the picture: a progress bar.
// The SVG is rasterised at the on-screen size, rounded up to a step so resizing reuses textures.
#include "platform/render/Sprite.h"
#include "platform/ui/UIGraphic.h"

namespace eng {

enum class UIFillMethod { Horizontal, Vertical };

class UIImage : public UIGraphic {
  public:
    SpriteRef sprite;
    float fillAmount = 1;
    UIFillMethod fillMethod = UIFillMethod::Horizontal;
    bool fillReversed = false;
    // Fit the sprite's own aspect (its width / height) inside the rectangle, centred.
    bool preserveAspect = false;

    void Draw(Renderer& renderer, float left, float top, float width, float height,
              float pixelsPerUnit) override;
    // A whole sprite crossing a fading edge is drawn in thin vertical strips, each at the fade of
    // its own place; anything else takes the fade at its centre.
    void DrawFaded(Renderer& renderer, float left, float top, float width, float height, float pixelsPerUnit,
                   const UIEdgeFade& fade) override;

  private:
    // The box the sprite fills inside the control's box (narrower or lower with preserveAspect).
    void Fit(float& left, float& top, float& w, float& h) const;
};

} // namespace eng
