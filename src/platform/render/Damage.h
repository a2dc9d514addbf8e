#pragma once
// Which parts of the target a frame changes. A software target keeps its pixels from one frame to
// the next, so a frame that makes the same calls as the one before but for a few (a still page
// with a counting score or a pulsing button) needs only the pixels those calls touch drawn again.
#include "platform/render/Renderer.h"

#include <cstddef>
#include <vector>

namespace eng {

// Whole pixels of the target: x right, y down, from the top-left.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    long long Area() const { return Empty() ? 0 : (long long)w * h; }
    bool Contains(const PixelRect& r) const {
        return r.x >= x && r.y >= y && r.x + r.w <= x + w && r.y + r.h <= y + h;
    }
    bool operator==(const PixelRect&) const = default;
};
// Empty when the two do not overlap.
PixelRect Intersect(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both (an empty one adds nothing).
PixelRect Bound(const PixelRect& a, const PixelRect& b);

// A drawing call of a frame and where it lands.
struct PlacedOp {
    std::size_t index = 0; // into the frame's calls
    PixelRect box;         // every pixel it may touch: inside its clip and the target
    PixelRect clip;        // the clip it is drawn under (the whole target when none)
    // Copied with scaling or rotation: SDL maps a clipped part of such a copy onto the texture a
    // little differently from the whole, so it is drawn whole or not at all.
    bool whole = false;
};

// The frame's drawing calls that touch the target, in order; Clip and Unclip are followed from
// `clip`, the clip in force before the first call.
std::vector<PlacedOp> Place(const std::vector<DrawOp>& ops, const PixelRect& target, PixelRect clip);

// Disjoint rectangles outside which drawing `now` leaves exactly the pixels drawing `before` left:
// every call the two frames do not share (matched in order, the same texture, rectangles, colour,
// box and clip) adds the boxes it has in either, and a rectangle grows to hold each whole-only call
// of `now` it touches. Drawing each rectangle's part of `now`, clipped to it, then gives the frame
// drawn whole. At most `most` rectangles, else the whole target; empty when nothing changed.
std::vector<PixelRect> Damage(const std::vector<DrawOp>& beforeOps, const std::vector<PlacedOp>& before,
                              const std::vector<DrawOp>& nowOps, const std::vector<PlacedOp>& now,
                              const PixelRect& target, std::size_t most = 8);

} // namespace eng
