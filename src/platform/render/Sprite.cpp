/*
 * Ask matches sprite address, size and eviction count against the last accepted request; Keep
 * renews that request's cache entry.
 */
#include "platform/render/Sprite.h"

#include "platform/render/Renderer.h"

namespace eng {

bool PrefetchNote::Ask(Renderer& r, const Sprite& sprite, int pixelW, int pixelH) {
    if (_sprite == &sprite && _w == pixelW && _h == pixelH && _evictedAt == r.SvgEvictedCount()) return false;
    // A refused request leaves the note unchanged, so the next call tries again.
    if (r.Prefetch(sprite.svg, pixelW, pixelH)) {
        _sprite = &sprite;
        _w = pixelW;
        _h = pixelH;
        _evictedAt = r.SvgEvictedCount();
    }
    return true;
}

void PrefetchNote::Keep(Renderer& r) const {
    if (_sprite) r.KeepSvg(_sprite->svg, _w, _h);
}

} // namespace eng
