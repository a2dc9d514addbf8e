#include "platform/ui/UIText.h"

#include "platform/render/Renderer.h"

namespace eng {

void UIText::Draw(Renderer& r, float left, float top, float w, float h, float pixelsPerUnit) {
    const Color col = DrawColor();
    if (text.empty() || !(col.a > 0)) return;
    float px = fontSize * pixelsPerUnit;
    if (!(px >= 0.5f)) return;
    if (shrinkToFit && w > 0) {
        float tw = 0, th = 0;
        r.MeasureText(text, px, bold, tw, th);
        if (tw > w) px *= w / tw;
    }
    const float x =
        alignment == TextAlign::Left ? left : (alignment == TextAlign::Right ? left + w : left + w * 0.5f);
    r.DrawText(text, x, top + h * 0.5f, px, col, alignment, bold);
}

} // namespace eng
