#include "platform/ui/UIText.h"

#include "platform/render/Renderer.h"

namespace eng {

float UIText::PixelHeight(Renderer& r, float w, float pixelsPerUnit) const {
    float px = fontSize * pixelsPerUnit;
    if (!(px >= 0.5f)) return 0;
    if (shrinkToFit && w > 0) {
        float tw = 0, th = 0;
        r.MeasureText(text, px, bold, tw, th);
        if (tw > w) px *= w / tw;
    }
    return px;
}

bool UIText::Prepare(Renderer& r, float w, float pixelsPerUnit) {
    if (text.empty()) return false;
    // The height is measured once for each text and box; asking the renderer again every time costs
    // a lookup, and makes a text the cache let go since (a run's scores push texts out) again.
    if (_prepared != text || _preparedSize != fontSize || _preparedWidth != w ||
        _preparedScale != pixelsPerUnit) {
        _preparedHeight = PixelHeight(r, w, pixelsPerUnit);
        _prepared = text;
        _preparedSize = fontSize;
        _preparedWidth = w;
        _preparedScale = pixelsPerUnit;
    }
    return _preparedHeight >= 0.5f && r.PrepareText(text, _preparedHeight, bold, alignment);
}

void UIText::Draw(Renderer& r, float left, float top, float w, float h, float pixelsPerUnit) {
    const Color col = DrawColor();
    if (text.empty() || !(col.a > 0)) return;
    const float px = PixelHeight(r, w, pixelsPerUnit);
    if (!(px >= 0.5f)) return;
    const float x =
        alignment == TextAlign::Left ? left : (alignment == TextAlign::Right ? left + w : left + w * 0.5f);
    r.DrawText(text, x, top + h * 0.5f, px, col, alignment, bold);
}

} // namespace eng
