#include "platform/render/Sprite.h"

#include "platform/render/Renderer.h"

namespace eng {

bool PrefetchNote::Ask(Renderer& r, const Sprite& sprite, int pixelW, int pixelH) {
    if (_sprite == &sprite && _w == pixelW && _h == pixelH && _evictedAt == r.SvgEvictedCount()) return false;
    if (r.Prefetch(sprite.svg, pixelW, pixelH)) {
        _sprite = &sprite;
        _w = pixelW;
        _h = pixelH;
        _evictedAt = r.SvgEvictedCount();
    }
    return true;
}

} // namespace eng
