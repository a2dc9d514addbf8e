/*
 * Finds where a control lies by recursion: FrameOf climbs to the canvas, or to the root if there
 * is none, and Compute places each UIRect in its parent's frame on the way back. Nothing is
 * cached, so each call walks the ancestors again and sees their current anchors and scales.
 */
#include "platform/ui/UIRect.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"

namespace eng {

void UIRect::Apply(const UILayout& layout) {
    anchorMin = layout.anchorMin;
    anchorMax = layout.anchorMax;
    pivot = layout.pivot;
    anchoredPosition = layout.position;
    sizeDelta = layout.size;
}

Vec2 UIRect::Size() const {
    const UIFrame f = Frame();
    return {f.scale.x != 0 ? f.width / f.scale.x : 0, f.scale.y != 0 ? f.height / f.scale.y : 0};
}

UIFrame UIRect::Frame() const { return FrameOf(*gameObject); }

UIFrame UIRect::Compute(const UIFrame& parent) const {
    // The parent's size in its own reference pixels, then this rectangle in that space.
    const float pw = parent.scale.x != 0 ? parent.width / parent.scale.x : 0;
    const float ph = parent.scale.y != 0 ? parent.height / parent.scale.y : 0;
    const float spanX = (anchorMax.x - anchorMin.x) * pw, spanY = (anchorMax.y - anchorMin.y) * ph;
    const float w = spanX + sizeDelta.x, h = spanY + sizeDelta.y;
    // In a parent 1000 wide, anchors 0 to 1, pivot 0.5 and position 10 put the pivot at 510.
    const float pivotX = anchorMin.x * pw + spanX * pivot.x + anchoredPosition.x;
    const float pivotY = anchorMin.y * ph + spanY * pivot.y + anchoredPosition.y;
    const Vec3 local = gameObject ? gameObject->LocalScale() : Vec3{1, 1, 1};
    UIFrame f;
    f.scale = {parent.scale.x * local.x, parent.scale.y * local.y};
    f.width = w > 0 ? w * f.scale.x : 0;
    f.height = h > 0 ? h * f.scale.y : 0;
    // The pivot moves by the parent's scale only, while the width also has the local scale, so a
    // control 100 wide at local scale 2 and pivot 0.5 grows 50 to each side.
    f.x = parent.x + pivotX * parent.scale.x - pivot.x * f.width;
    f.y = parent.y + pivotY * parent.scale.y - pivot.y * f.height;
    return f;
}

UIFrame UIRect::FrameOf(const GameObject& object) {
    if (const Canvas* c = object.GetComponent<Canvas>()) return c->Frame();
    const GameObject* parent = object.Parent();
    if (!parent) {
        const ScreenRect a = Screen::Area();
        return {0, 0, float(a.width), float(a.height), {1, 1}};
    }
    const UIFrame p = FrameOf(*parent);
    const UIRect* r = object.GetComponent<UIRect>();
    return r ? r->Compute(p) : p;
}

} // namespace eng
