#pragma once
// A sprite (or, without one, a solid rectangle of its colour) stretched over its control's
// rectangle, tinted by color. fillAmount (0..1) draws only that part, from the left or the bottom
// (from the right or the top when fillReversed), without squashing the picture: a progress bar.
// The SVG is rasterised at the on-screen size, rounded up to a step so resizing reuses textures.
#include <vector>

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
    // Sprites it will be switched to (a page that swaps its art as it plays): made ahead as well,
    // after the one it shows.
    std::vector<SpriteRef> upcoming;

    void Draw(Renderer& renderer, float left, float top, float width, float height,
              float pixelsPerUnit) override;
    // A whole sprite crossing a fading edge is drawn in thin vertical strips, each at the fade of
    // its own place; anything else takes the fade at its centre.
    void DrawFaded(Renderer& renderer, float left, float top, float width, float height, float pixelsPerUnit,
                   const UIEdgeFade& fade) override;

    // Has the texture a whole sprite of this box would draw made ahead (Renderer::Prefetch), once
    // for each sprite and size until the renderer's cache lets something go: the one shown first,
    // then one of the upcoming ones a call. True when it asked the renderer (which hashes the whole
    // picture), false when it had nothing to ask.
    bool Prefetch(Renderer& renderer, float width, float height);

  private:
    // The box the sprite fills inside the control's box (narrower or lower with preserveAspect).
    void Fit(float& left, float& top, float& w, float& h) const { FitSprite(sprite.get(), left, top, w, h); }
    void FitSprite(const Sprite* shown, float& left, float& top, float& w, float& h) const;
    bool Ask(Renderer& renderer, const Sprite& shown, PrefetchNote& note, float width, float height) const;
    PrefetchNote _prefetched;
    std::vector<PrefetchNote> _upcomingPrefetched;
};

} // namespace eng
