#include "platform/ui/UIImage.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Renderer.h"

namespace eng {
namespace {
// Rasterise at a size rounded up to a step, so a window being resized does not make a texture per pixel.
int Quantize(float px) {
    const int v = int(std::ceil(px));
    const int step = v <= 64 ? 4 : (v <= 256 ? 16 : 32);
    return std::max(step, (v + step - 1) / step * step);
}
} // namespace

void UIImage::FitSprite(const Sprite* shown, float& left, float& top, float& w, float& h) const {
    if (!preserveAspect || !shown || !(shown->width > 0) || !(shown->height > 0)) return;
    const float aspect = shown->width / shown->height;
    if (w / h > aspect) {
        const float fitted = h * aspect;
        left += (w - fitted) * 0.5f;
        w = fitted;
    } else {
        const float fitted = w / aspect;
        top += (h - fitted) * 0.5f;
        h = fitted;
    }
}

void UIImage::DrawFaded(Renderer& r, float left, float top, float w, float h, float pixelsPerUnit,
                        const UIEdgeFade& fade) {
    float x = left, y = top, fw = w, fh = h;
    if (w > 0 && h > 0) Fit(x, y, fw, fh);
    const bool inside = x >= fade.left + fade.band && x + fw <= fade.right - fade.band;
    const bool whole = sprite && std::isfinite(fillAmount) && fillAmount >= 1;
    if (inside || !whole || !(fw > 0) || !(fh > 0)) {
        UIGraphic::DrawFaded(r, left, top, w, h, pixelsPerUnit, fade);
        return;
    }
    const Color col = DrawColor();
    if (!(col.a > 0)) return;
    // Rasterised at the whole-pixel size it is drawn at, so each strip copies its own pixels unscaled
    // and neighbouring strips meet without seams.
    const float x0 = std::round(x), x1 = std::round(x + fw);
    const int pw = int(x1 - x0), ph = int(std::round(fh));
    if (pw <= 0 || ph <= 0) return;
    const auto tex = r.LoadSvg(sprite->svg, pw, ph, sprite->name);
    if (!tex) return;
    constexpr int kStrip = 3; // output pixels
    const float cy = std::round(y) + float(ph) * 0.5f;
    for (int from = 0; from < pw; from += kStrip) {
        const int sw = std::min(kStrip, pw - from);
        const float cx = x0 + float(from) + float(sw) * 0.5f;
        Color c = col;
        c.a *= fade.At(cx);
        if (c.a > 0)
            r.DrawTextureRegion(*tex, float(from) / float(pw), 0, float(sw) / float(pw), 1, cx, cy, float(sw),
                                float(ph), 0, c);
    }
}

bool UIImage::Ask(Renderer& r, const Sprite& shown, PrefetchNote& note, float w, float h) const {
    float left = 0, top = 0;
    FitSprite(&shown, left, top, w, h);
    return note.Ask(r, shown, std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
}

bool UIImage::Prefetch(Renderer& r, float w, float h) {
    if (!(w > 0) || !(h > 0) || !std::isfinite(fillAmount) || fillAmount < 1) return false;
    if (sprite && Ask(r, *sprite, _prefetched, w, h)) return true;
    _upcomingPrefetched.resize(upcoming.size());
    for (std::size_t i = 0; i < upcoming.size(); ++i)
        if (upcoming[i] && Ask(r, *upcoming[i], _upcomingPrefetched[i], w, h)) return true;
    return false;
}

void UIImage::Draw(Renderer& r, float left, float top, float w, float h, float /*pixelsPerUnit*/) {
    const Color col = DrawColor();
    if (!(col.a > 0) || !(w > 0) || !(h > 0)) return;
    Fit(left, top, w, h);
    const float f = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
    if (f <= 0) return;
    const bool horizontal = fillMethod == UIFillMethod::Horizontal;

    if (!sprite) {
        if (horizontal)
            r.FillRect(fillReversed ? left + w * (1 - f) : left, top, w * f, h, col);
        else
            r.FillRect(left, fillReversed ? top : top + h * (1 - f), w, h * f, col);
        return;
    }
    const float cx = left + w * 0.5f, cy = top + h * 0.5f;
    if (f >= 1) {
        // Whole, at its exact pixel size: copied unscaled, which the software renderer does several
        // times faster. Pages do not animate their sizes; a resize makes each image once more (the
        // renderer's cache drops the old sizes).
        const int tw = std::max(1, int(std::lround(w))), th = std::max(1, int(std::lround(h)));
        const auto tex = r.LoadSvg(sprite->svg, tw, th, sprite->name, Renderer::SvgFit::Stretch);
        if (tex) r.DrawTexture(*tex, cx, cy, float(tw), float(th), 0, col);
        return;
    }
    // Too large for a texture: the renderer reports the size once and we skip the draw.
    const auto tex = r.LoadSvg(sprite->svg, Quantize(w), Quantize(h), sprite->name);
    if (!tex) return;
    if (!fillReversed) {
        r.DrawTextureFill(*tex, cx, cy, w, h, f, horizontal, col);
    } else if (horizontal) {
        const float right = left + w;
        r.DrawTextureRegion(*tex, 1 - f, 0, f, 1, right - w * f * 0.5f, cy, w * f, h, 0, col);
    } else {
        r.DrawTextureRegion(*tex, 0, 0, 1, f, cx, top + h * f * 0.5f, w, h * f, 0, col);
    }
}

} // namespace eng
