#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphic.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIPointerTarget.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIText.h"

namespace eng {
namespace {

struct PointerState {
    bool tracking = false;
    int finger = 0;
    Ref<Component> press, drag;
    bool dragging = false;
    bool eligibleForClick = false;
    bool overUI = false;
    Vec2 pressPosition, lastPosition;
    float thresholdPixels = 5;
    long processedFrame = -1;
    // The canvas each touch new in this frame went to, as it was then.
    std::vector<std::pair<int, Ref<GameObject>>> pressedCanvases;
};
PointerState& S() {
    static PointerState s;
    return s;
}
// How far (reference pixels) a finger must move before a drag begins and takes the press away from
// a button.
constexpr float kDragThreshold = 10;

// Play-area pixels, bottom-left origin.
struct Clip {
    float x0, y0, x1, y1;
    // Intersecting disjoint areas leaves x1 below x0 or y1 below y0, which counts as empty here.
    bool Empty() const { return !(x1 > x0) || !(y1 > y0); }
    bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    Clip Intersect(const UIFrame& f) const {
        return {std::max(x0, f.x), std::max(y0, f.y), std::min(x1, f.x + f.width),
                std::min(y1, f.y + f.height)};
    }
};

Clip AreaClip() {
    const ScreenRect a = Screen::Area();
    return {0, 0, float(a.width), float(a.height)};
}

std::vector<Canvas*> ShownCanvases(bool topFirst) {
    std::vector<Canvas*> out;
    for (Canvas* c : ComponentList<Canvas>::All())
        if (c->IsShown()) out.push_back(c);
    // The creation sequence settles ties because std::sort doesn't keep equal elements in order;
    // without it, overlapping canvases could swap places.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->Sequence() < b->Sequence();
    });
    if (topFirst) std::reverse(out.begin(), out.end());
    return out;
}

// An object without a UIRect is transparent to layout: its children are placed in the frame it was
// given.
UIFrame FrameIn(const GameObject& obj, const UIFrame& parent) {
    const UIRect* r = obj.GetComponent<UIRect>();
    return r ? r->Compute(parent) : parent;
}

// Visits the canvas's subtree in drawing order; nested canvases are their own layer.
template <class Visit>
void Walk(GameObject& obj, const UIFrame& frame, const Clip& clip, bool root, Visit& visit) {
    // The object itself is visited with the outer clip; its own clipping applies to its children
    // only.
    visit.Object(obj, frame, clip);
    const UIRect* r = obj.GetComponent<UIRect>();
    const bool clips = r && r->clipChildren && !root;
    const Clip inner = clips ? clip.Intersect(frame) : clip;
    // When Enter refuses, Leave isn't called, so a visitor must not change its state before
    // returning false. The fade is set in reference pixels and scaled to play-area pixels here.
    if (clips && (inner.Empty() || !visit.Enter(inner, r->fadeEdges * frame.scale.x))) return;
    for (size_t i = 0; i < obj.ChildCount(); ++i) {
        GameObject* child = obj.Child(i);
        // An inactive child hides its whole subtree. Nested canvases are skipped because
        // ShownCanvases lists them in their own right, and walking them here too would draw them
        // twice.
        if (!child->ActiveSelf() || child->GetComponent<Canvas>()) continue;
        Walk(*child, FrameIn(*child, frame), inner, false, visit);
    }
    if (clips) visit.Leave(clip);
}

struct HitVisit {
    Vec2 point;
    GameObject* hit = nullptr;
    void Object(GameObject& obj, const UIFrame& frame, const Clip& clip) {
        // Only this object is ruled out; its children are still tried, as they may reach outside
        // their parent's frame.
        if (!clip.Contains(point) || !frame.Contains(point)) return;
        for (auto& c : obj.Components())
            if (auto* g = dynamic_cast<UIGraphic*>(c.get()); g && g->raycastTarget) {
                hit = &obj; // drawn later, so on top of what was hit before
                return;
            }
    }
    // Nothing inside a clipping viewport is hit from outside it.
    bool Enter(const Clip& inner, float /*fadePixels*/) const { return inner.Contains(point); }
    void Leave(const Clip&) {}
};

struct DrawVisit {
    Renderer& r;
    ScreenRect area;
    // The fade of each clipping viewport entered, innermost last (band 0: no fade).
    std::vector<UIEdgeFade> fades;
    void SetClip(const Clip& c) {
        // The renderer measures down from the top. In an area at y 0 and 1000 high, a clip from
        // 100 to 300 becomes top 700, height 200.
        r.SetClip(float(area.x) + c.x0, float(area.y + area.height) - c.y1, c.x1 - c.x0, c.y1 - c.y0);
    }
    void Object(GameObject& obj, const UIFrame& f, const Clip&) {
        // Refreshed in a pass of its own, before this object's graphics draw with their tint. Walk
        // computes the children's frames afterwards, so a fill or handle below the slider is drawn
        // at its new anchors in the same frame.
        for (auto& c : obj.Components()) {
            if (auto* b = dynamic_cast<UIButton*>(c.get())) b->RefreshVisual();
            if (auto* s = dynamic_cast<UISlider*>(c.get())) s->RefreshVisual();
        }
        const float left = float(area.x) + f.x, top = float(area.y + area.height) - f.y - f.height;
        const bool fading = !fades.empty() && fades.back().band > 0;
        for (auto& c : obj.Components())
            if (auto* g = dynamic_cast<UIGraphic*>(c.get())) {
                if (fading)
                    g->DrawFaded(r, left, top, f.width, f.height, f.scale.y, fades.back());
                else
                    g->Draw(r, left, top, f.width, f.height, f.scale.y);
            }
    }
    bool Enter(const Clip& inner, float fadePixels) {
        SetClip(inner);
        // A viewport without a fade of its own keeps the one it sits in.
        if (fadePixels > 0)
            fades.push_back({float(area.x) + inner.x0, float(area.x) + inner.x1, fadePixels});
        else
            fades.push_back(fades.empty() ? UIEdgeFade{} : fades.back());
        return true;
    }
    // Enter pushed exactly one entry, with or without a fade of its own, so one pop brings back
    // the surrounding fade.
    void Leave(const Clip& outer) {
        SetClip(outer);
        if (!fades.empty()) fades.pop_back();
    }
};

struct Hit {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;
};

// The first canvas from the top with a hit wins; those below it aren't walked.
Hit RaycastHit(Vec2 point) {
    for (Canvas* c : ShownCanvases(true)) {
        HitVisit v{point};
        Walk(*c->gameObject, c->Frame(), AreaClip(), true, v);
        if (v.hit) return {v.hit, c};
    }
    return {};
}

// Climbs from the hit object towards the root, so touching a label reaches the button around it.
// The nearest match wins, and the search ends with the canvas that was hit, so a nested canvas
// doesn't pass input to the one around it.
Component* FindHandler(const Hit& hit, bool drag) {
    for (GameObject* g = hit.object; g; g = g->Parent()) {
        for (auto& c : g->Components())
            if (auto* t = dynamic_cast<UIPointerTarget*>(c.get());
                t && (drag ? t->HandlesDrag() : t->HandlesPress()))
                return c.get();
        if (hit.canvas && g == hit.canvas->gameObject) break;
    }
    return nullptr;
}

// UIPointerTarget is a separate base beside Component, so it takes a dynamic cast to get from one
// to the other.
UIPointerTarget* Target(const Ref<Component>& ref) {
    Component* c = ref.Get();
    return c ? dynamic_cast<UIPointerTarget*>(c) : nullptr;
}

bool Shown(const Ref<Component>& ref) {
    Component* c = ref.Get();
    return c && c->gameObject->ActiveInHierarchy();
}

// A contact first reported this frame: a press, or a tap (down and up between two frames).
bool IsNewTouch(const Touch& t) { return t.phase == TouchPhase::Began || t.tap; }

// The order is up, hover off, click, then drag end; controls may count on it. The references are
// dropped last, since each step still needs them.
void Release(const UIPointer& p, bool click) {
    auto& s = S();
    if (UIPointerTarget* t = Target(s.press)) {
        t->OnPointerUp(p);
        t->OnPointerHover(false);
        // Checked after OnPointerUp, whose listeners may have hidden the control. A click also
        // needs the finger to be over the same control still, and the target is looked up again
        // because the raycast comes in between.
        if (click && s.eligibleForClick && Shown(s.press) &&
            FindHandler(RaycastHit(p.position), false) == s.press.Get())
            if (UIPointerTarget* again = Target(s.press)) again->OnPointerClick(p);
    }
    if (s.dragging)
        if (UIPointerTarget* t = Target(s.drag)) t->OnEndDrag(p);
    s.tracking = false;
    s.dragging = false;
    s.press.Reset();
    s.drag.Reset();
}

void Begin(const Touch& t) {
    auto& s = S();
    s.tracking = true;
    s.finger = t.fingerId;
    s.pressPosition = s.lastPosition = t.position;
    s.dragging = false;
    s.eligibleForClick = true;
    const Hit hit = RaycastHit(t.position);
    s.overUI = hit.object != nullptr;
    if (hit.canvas) s.pressedCanvases.emplace_back(t.fingerId, Ref<GameObject>(hit.canvas->gameObject));
    s.thresholdPixels = kDragThreshold * (hit.canvas ? hit.canvas->ScaleFactor() : 1.0f);
    s.press = FindHandler(hit, false);
    s.drag = FindHandler(hit, true);
    const UIPointer p{t.position, t.position, {}};
    if (UIPointerTarget* press = Target(s.press)) {
        press->OnPointerDown(p);
        press->OnPointerHover(true);
    }
    if (UIPointerTarget* drag = Target(s.drag)) drag->OnInitializePotentialDrag(p);
}

void Continue(const Touch& t) {
    auto& s = S();
    // Built before lastPosition is overwritten, or the delta would always be zero.
    const UIPointer p{t.position, s.pressPosition, t.position - s.lastPosition};
    s.lastPosition = t.position;
    // A control hidden (or gone) since the last frame lets go of the finger.
    if (s.press.Get() && !Shown(s.press)) {
        if (UIPointerTarget* press = Target(s.press)) press->OnPointerUp(p);
        s.press.Reset();
    }
    if (s.drag.Get() && !Shown(s.drag)) {
        // OnEndDrag goes only to a control that was told of a beginning; a mere candidate is
        // dropped silently.
        if (UIPointerTarget* drag = Target(s.drag); drag && s.dragging) drag->OnEndDrag(p);
        s.drag.Reset();
        s.dragging = false;
    }

    // Lets OnDrag follow OnBeginDrag in the same frame even without new movement, as happens with
    // a threshold of 0, where a finger at rest already starts a drag.
    bool justBegan = false;
    if (UIPointerTarget* drag = Target(s.drag); drag && !s.dragging) {
        const Vec2 moved = t.position - s.pressPosition;
        const bool start =
            drag->UsesDragThreshold() ? moved.Length() >= s.thresholdPixels : moved.Length() > 0;
        if (start) {
            // The drag takes the press away from a button under it.
            if (s.press.Get() && !(s.press == s.drag)) {
                // A slider is both press and drag and skips this, keeping its press. A button in a
                // scroll view gets its release here, and with press reset and eligibility gone it
                // can't be clicked by this touch.
                if (UIPointerTarget* press = Target(s.press)) {
                    press->OnPointerUp(p);
                    press->OnPointerHover(false);
                }
                s.press.Reset();
                s.eligibleForClick = false;
            }
            s.dragging = justBegan = true;
            drag->OnBeginDrag(p);
        }
    }
    if (s.dragging && (justBegan || !(p.delta == Vec2{})))
        if (UIPointerTarget* drag = Target(s.drag)) drag->OnDrag(p);
    // Hover goes off while the finger is away from the pressed control and comes back on return;
    // the press itself is kept.
    if (s.press.Get() && t.phase != TouchPhase::Ended)
        if (UIPointerTarget* press = Target(s.press))
            press->OnPointerHover(FindHandler(RaycastHit(t.position), false) == s.press.Get());
    // Comes after the drag handling, so movement reported together with the release still reaches
    // the control.
    if (t.phase == TouchPhase::Ended) Release(p, true);
}

} // namespace

GameObject* UISystem::PressedCanvas(int fingerId) {
    auto& s = S();
    if (s.processedFrame != Time::FrameCount()) return nullptr;
    for (const auto& [finger, canvas] : s.pressedCanvases)
        if (finger == fingerId) return canvas.Get();
    return nullptr;
}

void UISystem::Update() {
    auto& s = S();
    const long frame = Time::FrameCount();
    if (s.processedFrame == frame) return;
    s.processedFrame = frame;
    s.pressedCanvases.clear();

    std::vector<Touch> touches;
    for (int i = 0; i < Input::TouchCount(); ++i)
        if (Touch t = Input::GetTouch(i); t.fingerId >= 0) touches.push_back(t);

    // The tracked contact goes on (or ends): the oldest contact of its finger, never a new one.
    auto tracked = touches.end();
    if (s.tracking)
        tracked = std::find_if(touches.begin(), touches.end(),
                               [&](const Touch& t) { return t.fingerId == s.finger && !IsNewTouch(t); });
    if (s.tracking && tracked == touches.end())
        Release({s.lastPosition, s.pressPosition, {}}, false);
    else if (s.tracking)
        Continue(*tracked);
    else
        s.overUI = false;
    // Then the contacts new this frame, in the order they came: each tap is a whole click of its
    // own, and the first press that stays down is tracked.
    for (const Touch& t : touches) {
        if (s.tracking || !IsNewTouch(t)) continue;
        Begin(t);
        if (t.phase == TouchPhase::Ended) Release({t.position, t.position, {}}, true);
    }
}

namespace {
// Every image of every page, shown or not, at the size it would be drawn at now (made on the
// renderer's worker), and their texts (rendered here, on the frame: a large one takes a
// millisecond or two, so one a pass). Each pass asks about a few images at most (asking hashes the
// whole picture); the next pass goes on where it stopped, since the images already asked about
// are passed over.
constexpr int kTextsPerPass = 1;
constexpr int kImagesPerPass = 8;
struct PrefetchBudget {
    int texts = kTextsPerPass, images = kImagesPerPass;
};
void Prefetch(Renderer& r, GameObject& obj, const UIFrame& frame, PrefetchBudget& budget) {
    for (auto& c : obj.Components()) {
        if (auto* image = dynamic_cast<UIImage*>(c.get()); image && budget.images > 0)
            budget.images -= image->Prefetch(r, frame.width, frame.height) ? 1 : 0;
        if (auto* text = dynamic_cast<UIText*>(c.get()); text && budget.texts > 0)
            budget.texts -= text->Prepare(r, frame.width, frame.scale.y) ? 1 : 0;
    }
    for (size_t i = 0; i < obj.ChildCount() && (budget.images > 0 || budget.texts > 0); ++i) {
        GameObject* child = obj.Child(i);
        if (!child->GetComponent<Canvas>()) Prefetch(r, *child, FrameIn(*child, frame), budget);
    }
}
// Pages change rarely; a small look every ten frames is enough. The first look waits half a second
// at 60 Hz, to keep it off the start-up's first frames.
constexpr std::uint64_t kPrefetchEveryFrames = 10;
constexpr std::uint64_t kFirstPrefetchFrame = 30;
} // namespace

void UISystem::Draw(Renderer& renderer) {
    const ScreenRect area = Screen::Area();
    for (Canvas* c : ShownCanvases(false)) {
        DrawVisit v{renderer, area, {}};
        v.SetClip(AreaClip());
        Walk(*c->gameObject, c->Frame(), AreaClip(), true, v);
    }
    renderer.ClearClip();
    // The first appearance of a page would otherwise rasterise all its images in that one frame.
    if (renderer.Prefetching() && renderer.FrameNumber() >= kFirstPrefetchFrame &&
        renderer.FrameNumber() % kPrefetchEveryFrames == 0) {
        PrefetchBudget budget;
        for (Canvas* c : ComponentList<Canvas>::All()) Prefetch(renderer, *c->gameObject, c->Frame(), budget);
    }
}

bool UISystem::PointerOverUI() {
    auto& s = S();
    if (s.processedFrame == Time::FrameCount() || s.tracking) return s.overUI;
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        if (t.fingerId >= 0 && IsNewTouch(t)) return RaycastHit(t.position).object != nullptr;
    }
    return false;
}

GameObject* UISystem::Raycast(Vec2 screen) { return RaycastHit(screen).object; }

Vec2 UISystem::ScreenToCanvas(const Canvas& canvas, Vec2 screen) {
    const float s = canvas.ScaleFactor();
    // A canvas with no positive scale yields the origin instead of a division by zero.
    return s > 0 ? Vec2{screen.x / s, screen.y / s} : Vec2{};
}

Vec2 UISystem::CanvasToScreen(const Canvas& canvas, Vec2 canvasPoint) {
    return canvasPoint * canvas.ScaleFactor();
}

void UISystem::ScalePointer(Vec2 scale) {
    auto& s = S();
    s.pressPosition = {s.pressPosition.x * scale.x, s.pressPosition.y * scale.y};
    s.lastPosition = {s.lastPosition.x * scale.x, s.lastPosition.y * scale.y};
}

// Also forgets the last routed frame, so a later Update in the same frame routes again. The drag
// threshold lives outside this state and is kept.
void UISystem::Reset() { S() = PointerState{}; }

} // namespace eng
