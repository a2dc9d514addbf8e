#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/UISystem.h"

namespace eng {
namespace {
uint64_t NextSequence() {
    // Creation order among the canvases, for ties in drawing order.
    static uint64_t made = 0;
    return ++made;
}
} // namespace

Canvas::Canvas() : _sequence(NextSequence()) { ComponentList<Canvas>::Add(this); }

Canvas::~Canvas() {
    ComponentList<Canvas>::Remove(this);
    // The last canvas going (a scene torn down) forgets the finger, so the next engine starts clean.
    if (ComponentList<Canvas>::All().empty()) UISystem::Reset();
}

float Canvas::ScaleFactor() const {
    const ScreenRect a = Screen::Area();
    // A zero or negative side counts as 1, so the division below stays defined.
    const float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
    const float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
    // The smaller ratio keeps the whole reference visible: 800x600 on 1600x900 gives min(2, 1.5) =
    // 1.5, and Size() about 1067x600.
    return std::min(float(a.width) / rw, float(a.height) / rh);
}

Vec2 Canvas::Size() const {
    const ScreenRect a = Screen::Area();
    const float s = ScaleFactor();
    return {float(a.width) / s, float(a.height) / s};
}

UIFrame Canvas::Frame() const {
    const ScreenRect a = Screen::Area();
    const float s = ScaleFactor();
    return {0, 0, float(a.width), float(a.height), {s, s}};
}

bool Canvas::IsShown() const { return Enabled() && gameObject && gameObject->ActiveInHierarchy(); }

void Canvas::Update() { UISystem::Update(); }

} // namespace eng
