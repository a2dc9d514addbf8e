/*
 * Finds the rectangles of the target that must be redrawn to turn one frame into the next. Place
 * first reduces each frame's calls to the pixel boxes they can touch, resolving clips on the way.
 * Damage then walks the two placed lists side by side, collects the boxes of calls without a
 * partner, and grows and merges them until they are stable. Boxes may be too large but must not be
 * too small, since a pixel left out keeps its old content.
 */
#include "platform/render/Damage.h"

#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Rectangles that only share an edge do not overlap: x 0 to 10 and x 10 to 20 give x1 == x0 and so
// the empty rectangle.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Bound(const PixelRect& a, const PixelRect& b) {
    // An empty rectangle still has a position, which would stretch the result if it took part in
    // the minimum and maximum.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

constexpr double kFar = 1 << 24; // beyond any target; keeps the casts defined

// Whole pixels a rectangle in floats may touch however SDL rounds it, with a pixel to spare.
PixelRect Around(double x0, double y0, double x1, double y1, int spare) {
    // NaN or infinity has no defined cast to int, so such a call gets an empty box, which Place
    // then drops.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
    auto clampToInt = [](double v) { return int(std::clamp(v, -kFar, kFar)); };
    // Rounds outwards, then adds the spare: x from 10.5 to 15.5 with spare 1 gives left 9, right
    // 17 and width 8.
    const int left = clampToInt(std::floor(x0)) - spare, top = clampToInt(std::floor(y0)) - spare;
    const int right = clampToInt(std::ceil(x1)) + spare, bottom = clampToInt(std::ceil(y1)) + spare;
    return {left, top, right - left, bottom - top};
}

// The box before clipping. Sets whole for copies that may be scaled or turned, which Damage must
// not cut; fills and exact copies may be redrawn in part.
PixelRect RawBox(const DrawOp& op, bool& whole) {
    whole = false;
    if (op.kind == DrawOp::Kind::Fill) return Around(op.x, op.y, double(op.x) + op.w, double(op.y) + op.h, 1);
    // The same rounding and texture size as the exact copy in ReplayToSdl, so no spare pixel is
    // needed.
    if (op.exact && op.texture)
        return {int(std::lround(op.x)), int(std::lround(op.y)), op.texture->Width(), op.texture->Height()};
    whole = true;
    if (op.angle == 0.0) return Around(op.x, op.y, double(op.x) + op.w, double(op.y) + op.h, 1);
    // Turned about its centre: the box of the turned rectangle.
    const double rad = op.angle * 3.14159265358979323846 / 180.0;
    // Absolute values make one formula serve all four quadrants. A 40x20 rectangle turned by 90
    // degrees gets halfW 10 and halfH 20.
    const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    const double halfW = (op.w * c + op.h * s) * 0.5, halfH = (op.w * s + op.h * c) * 0.5;
    const double cx = op.x + op.w * 0.5, cy = op.y + op.h * 0.5;
    return Around(cx - halfW, cy - halfH, cx + halfW, cy + halfH, 2);
}

// Compares only what matters for the kind of call: a Clear has no rectangle, a Fill no texture,
// and the source rectangle counts only when wholeSource is off. A field added to DrawOp that
// affects pixels must be compared here too, or its changes would go unnoticed.
bool SameCall(const DrawOp& a, const DrawOp& b) {
    if (a.kind != b.kind || a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a || a.blend != b.blend)
        return false;
    if (a.kind == DrawOp::Kind::Clear) return true;
    if (a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h) return false;
    if (a.kind == DrawOp::Kind::Fill) return true;
    if (a.texture != b.texture || a.exact != b.exact || a.angle != b.angle || a.flip != b.flip ||
        a.wholeSource != b.wholeSource)
        return false;
    return a.wholeSource || (a.srcX == b.srcX && a.srcY == b.srcY && a.srcW == b.srcW && a.srcH == b.srcH);
}

// How far ahead a call is looked for when the two frames part: a sprite more or fewer keeps the
// rest of the frame matched.
constexpr std::size_t kLookAhead = 16;

} // namespace

std::vector<PlacedOp> Place(const std::vector<DrawOp>& ops, const PixelRect& target, PixelRect clip) {
    std::vector<PlacedOp> placed;
    placed.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const DrawOp& op = ops[i];
        switch (op.kind) {
        case DrawOp::Kind::Clip:
            // A new clip replaces the previous one rather than nesting inside it.
            clip = Intersect({int(op.x), int(op.y), int(op.w), int(op.h)}, target);
            break;
        case DrawOp::Kind::Unclip: clip = target; break;
        case DrawOp::Kind::Clear: placed.push_back({i, target, target, false}); break; // ignores the clip
        case DrawOp::Kind::Fill:
        case DrawOp::Kind::Copy: {
            bool whole = false;
            const PixelRect box = Intersect(RawBox(op, whole), clip);
            // A call with no visible pixel is left out, so changes to it cause no damage. The
            // index still refers to the full list of calls.
            if (!box.Empty()) placed.push_back({i, box, clip, whole});
            break;
        }
        }
    }
    return placed;
}

std::vector<PixelRect> Damage(const std::vector<DrawOp>& beforeOps, const std::vector<PlacedOp>& before,
                              const std::vector<DrawOp>& nowOps, const std::vector<PlacedOp>& now,
                              const PixelRect& target, std::size_t most) {
    std::vector<PixelRect> rects;
    auto add = [&](const PixelRect& r) {
        const PixelRect in = Intersect(r, target);
        if (!in.Empty()) rects.push_back(in);
    };
    // Clip calls are not placed themselves, so a changed clip shows up here through the clip and
    // box of the calls drawn under it.
    auto same = [&](std::size_t b, std::size_t n) {
        const PlacedOp& p = before[b];
        const PlacedOp& q = now[n];
        return p.box == q.box && p.clip == q.clip && SameCall(beforeOps[p.index], nowOps[q.index]);
    };

    // Match the two frames' calls in order; what is left unmatched changed.
    std::size_t b = 0, n = 0;
    while (b < before.size() && n < now.size()) {
        if (same(b, n)) {
            ++b;
            ++n;
            continue;
        }
        // 0 means no match was found. With before A B C and now A C, the walk stops at B against
        // C, finds C one further on in before, damages B's box and goes on matched.
        std::size_t skipBefore = 0, skipNow = 0;
        for (std::size_t k = 1; k <= kLookAhead && !skipBefore && b + k < before.size(); ++k)
            if (same(b + k, n)) skipBefore = k;
        for (std::size_t k = 1; k <= kLookAhead && !skipNow && n + k < now.size(); ++k)
            if (same(b, n + k)) skipNow = k;
        // The shorter skip wins, as it leaves fewer calls unmatched; a tie skips in before.
        if (skipBefore && (!skipNow || skipBefore <= skipNow)) {
            for (std::size_t k = 0; k < skipBefore; ++k) add(before[b + k].box);
            b += skipBefore;
        } else if (skipNow) {
            for (std::size_t k = 0; k < skipNow; ++k) add(now[n + k].box);
            n += skipNow;
        } else {
            // No partner within reach on either side: treat it as one call replaced by another,
            // which damages both the old and the new place.
            add(before[b++].box);
            add(now[n++].box);
        }
    }
    // Whatever remains after one list ends was removed from or added to the frame.
    for (; b < before.size(); ++b) add(before[b].box);
    for (; n < now.size(); ++n) add(now[n].box);

    // Grow over whole-only calls and merge what overlaps (a pixel drawn in two passes would be
    // blended twice), until neither changes anything.
    for (bool changed = !rects.empty(); changed;) {
        changed = false;
        for (PixelRect& r : rects)
            for (const PlacedOp& p : now)
                if (p.whole && !r.Contains(p.box) && !Intersect(r, p.box).Empty()) {
                    r = Bound(r, p.box);
                    changed = true;
                }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size();) {
                if (!Intersect(rects[i], rects[j]).Empty()) {
                    rects[i] = Bound(rects[i], rects[j]);
                    // j stays put after the erase, as the next rectangle has moved into its slot.
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
        if (rects.size() > most) {
            // The pair whose bound adds least.
            std::size_t bi = 0, bj = 1;
            long long bestGrowth = -1;
            for (std::size_t i = 0; i < rects.size(); ++i)
                for (std::size_t j = i + 1; j < rects.size(); ++j) {
                    // Area the merge would redraw needlessly: two 10x10 squares with a 10-pixel
                    // gap between them have a 30x10 bound, so the growth is 300 - 200 = 100.
                    const long long growth =
                        Bound(rects[i], rects[j]).Area() - rects[i].Area() - rects[j].Area();
                    if (bestGrowth < 0 || growth < bestGrowth) {
                        bestGrowth = growth;
                        bi = i;
                        bj = j;
                    }
                }
            rects[bi] = Bound(rects[bi], rects[bj]);
            rects.erase(rects.begin() + std::ptrdiff_t(bj));
            // The merged rectangle may now overlap others or cut a whole-only call, so both checks
            // must run again.
            changed = true;
        }
    }
    // Mostly changed: one pass over the whole frame costs less than several over its parts.
    long long area = 0;
    for (const PixelRect& r : rects) area += r.Area();
    // The limit is 70 percent in integer arithmetic: for an 800x600 target, 336000 pixels or more.
    if (area * 10 >= target.Area() * 7) return {target};
    return rects;
}

} // namespace eng
