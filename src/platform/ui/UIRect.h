#pragma once
// Layout of a screen-space control inside its parent, in reference pixels (the canvas's reference
// resolution, e.g. 1080 x 1920), y up. The parent is the nearest ancestor with a UIRect, or the
// canvas, which covers the whole play area. An object under a canvas without a UIRect takes its
// parent's rectangle. The object's local scale (x, y) scales the control about its pivot, with its
// children; rotation and world position are ignored.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class GameObject;

// Where a control sits, as page builders write it. Anchors and pivot are fractions (0..1, origin at
// the bottom-left); position is the pivot's offset from the anchor point; with anchorMin ==
// anchorMax, size is the control's size, else it is added to the span of the anchors (so 0 fills it).
struct UILayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{};
    Vec2 size{100, 100};

    // At one point of the parent, with the pivot at the same point of the control:
    // At({0, 1}, {20, -20}, {200, 80}) is 200 x 80 with its top-left corner 20 in from the parent's.
    static UILayout At(Vec2 anchor, Vec2 position, Vec2 size) {
        return {anchor, anchor, anchor, position, size};
    }
    static UILayout At(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot) {
        return {anchor, anchor, pivot, position, size};
    }
    // The parent's rectangle less the given margins.
    static UILayout Fill(float left = 0, float bottom = 0, float right = 0, float top = 0) {
        return {{0, 0},
                {1, 1},
                {0.5f, 0.5f},
                {(left - right) * 0.5f, (bottom - top) * 0.5f},
                {-(left + right), -(bottom + top)}};
    }
};

// A laid-out rectangle in play-area pixels, origin at the bottom-left (the same space as Input's
// touch positions), and the pixels per local reference pixel at that depth (canvas scale times the
// local scales above).
struct UIFrame {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 scale{1, 1};

    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

class UIRect : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
    // Children are drawn and hit only inside this rectangle (a scroll view's viewport).
    bool clipChildren = false;
    // With clipChildren: children fade out over this many reference pixels at the left and right
    // edges instead of being cut there (a carousel). 0 cuts hard.
    float fadeEdges = 0;

    void Apply(const UILayout& layout);
    // This control's size in its own reference pixels.
    Vec2 Size() const;
    // Laid out now, from the canvas down.
    UIFrame Frame() const;
    // This control's rectangle inside a parent laid out as `parent`.
    UIFrame Compute(const UIFrame& parent) const;

    // The rectangle an object covers now: its canvas's for the canvas object, its parent's for an
    // object without a UIRect, the whole play area at scale 1 for an object under no canvas.
    static UIFrame FrameOf(const GameObject& object);
};

} // namespace eng
