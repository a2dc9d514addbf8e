/*
 * Works out the colour a graphic draws with, including a fade that lasts for one DrawFaded call.
 */
#include "platform/ui/UIGraphic.h"

#include <algorithm>

namespace eng {

float UIEdgeFade::At(float x) const {
    if (!(band > 0)) return 1;
    // With left 0, a far right edge and band 100, x = 25 gives t = 0.25 and opacity 0.156.
    const float t = std::clamp(std::min(x - left, right - x) / band, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Color UIGraphic::DrawColor() const {
    return {color.r * _stateTint.r, color.g * _stateTint.g, color.b * _stateTint.b,
            color.a * _stateTint.a * _fade};
}

void UIGraphic::DrawFaded(Renderer& renderer, float left, float top, float width, float height,
                          float pixelsPerUnit, const UIEdgeFade& fade) {
    _fade = fade.At(left + width * 0.5f);
    if (_fade > 0) Draw(renderer, left, top, width, height, pixelsPerUnit);
    _fade = 1;
}

} // namespace eng
