#include "platform/render/WorldRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/SpritePreload.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/StepPoses.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"

namespace eng {
namespace {
// Pixels beyond which a sprite counts as screen-sized art.
constexpr int kLargeSprite = 512 * 512;

const std::string& DotSvg() {
    static const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                                   "<circle cx='32' cy='32' r='30' fill='white'/></svg>";
    return svg;
}

// Rasterise at a size on a ladder about 9 % apart (rounded up), so zooming (the game-over pulse)
// and resizing reuse a few cached textures instead of rasterising every frame.
int Quantize(float px) {
    if (!(px > 4)) return 4;
    const float stepped = std::exp2(std::ceil(std::log2(px) * 8.0f) / 8.0f);
    return std::max(4, int(std::ceil(stepped)));
}

struct Item {
    int order;
    int kind; // 0 sprite, 1 particles, 2 text: ties drawn in this order
    uint64_t seq;
    const void* ptr;
    // Sprites, resolved before drawing: the texture (null: not drawn) and its box in pixels.
    std::shared_ptr<Texture> tex{};
    float px = 0, py = 0, w = 0, h = 0;
};

struct Box {
    float left, top, right, bottom;
    bool Contains(const Box& o) const {
        return left <= o.left && top <= o.top && right >= o.right && bottom >= o.bottom;
    }
    // The same box but for float noise: a spare tile's place is summed differently from the run's
    // tile it lies under (0.0002 px apart), and a twentieth of a pixel moves no edge of a copy.
    bool Matches(const Box& o) const {
        constexpr float kNoise = 0.05f;
        return std::fabs(left - o.left) <= kNoise && std::fabs(top - o.top) <= kNoise &&
               std::fabs(right - o.right) <= kNoise && std::fabs(bottom - o.bottom) <= kNoise;
    }
};

// The pixels an opaque, unrotated sprite surely paints, or false when it may let anything under it
// show. An unscaled copy lands on the whole pixels the renderer rounds it to; a scaled one gets a
// pixel of slack on each side for SDL's rounding of its edges.
bool SolidBox(const Item& it, Box& box) {
    if (it.kind != 0 || !it.tex || !it.tex->Opaque()) return false;
    auto* s = static_cast<const SpriteRenderer*>(it.ptr);
    if (s->color.a < 1.0f || s->gameObject->Rotation() != 0.0f) return false;
    if (it.w == float(it.tex->Width()) && it.h == float(it.tex->Height())) {
        box.left = std::round(it.px - it.w * 0.5f);
        box.top = std::round(it.py - it.h * 0.5f);
        box.right = box.left + it.w;
        box.bottom = box.top + it.h;
    } else {
        box = {it.px - it.w * 0.5f + 1, it.py - it.h * 0.5f + 1, it.px + it.w * 0.5f - 1,
               it.py + it.h * 0.5f - 1};
    }
    return true;
}

// Every pixel a sprite might touch: an unscaled, unturned copy exactly its rounded box, anything else
// with slack for rounding and for a rotation.
Box ReachBox(const Item& it, float rotation) {
    if (rotation == 0.0f && it.w == float(it.tex->Width()) && it.h == float(it.tex->Height())) {
        const float left = std::round(it.px - it.w * 0.5f), top = std::round(it.py - it.h * 0.5f);
        return {left, top, left + it.w, top + it.h};
    }
    float hw = std::fabs(it.w) * 0.5f, hh = std::fabs(it.h) * 0.5f;
    if (rotation != 0.0f) hw = hh = std::hypot(hw, hh);
    return {it.px - hw - 1, it.py - hh - 1, it.px + hw + 1, it.py + hh + 1};
}

// Sprites wholly under a later opaque one cannot show, so they are not drawn: between runs the
// background's spare tiles lie exactly under the run's own, and each is a screen of pixels.
void DropHidden(std::vector<Item>& items) {
    // The sprites drawn after the one looked at that hide what is under them: their solid box, and
    // their box as drawn (the same box drawn again is rounded the same way, scaled or not).
    struct Cover {
        Box solid, drawn;
    };
    std::vector<Cover> above;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->kind != 0 || !it->tex) continue;
        const float rotation = static_cast<const SpriteRenderer*>(it->ptr)->gameObject->Rotation();
        const Box reach = ReachBox(*it, rotation);
        const Box drawn{it->px - it->w * 0.5f, it->py - it->h * 0.5f, it->px + it->w * 0.5f,
                        it->py + it->h * 0.5f};
        const bool hidden = std::any_of(above.begin(), above.end(), [&](const Cover& c) {
            return c.solid.Contains(reach) || (rotation == 0.0f && c.drawn.Matches(drawn));
        });
        if (hidden) {
            it->tex = nullptr;
            continue;
        }
        // Only large sprites are worth remembering as covers.
        Box solid;
        if (SolidBox(*it, solid) && (solid.right - solid.left) * (solid.bottom - solid.top) >= 64.0f * 64.0f)
            above.push_back({solid, drawn});
    }
}

// Whether opaque, unrotated sprites drawn across the whole width of the area cover all of its
// height (the background tiles do): then nothing under them can show.
bool Covered(const std::vector<Item>& items, const ScreenRect& area) {
    std::vector<std::pair<float, float>> spans;
    for (const Item& it : items) {
        Box b;
        if (!SolidBox(it, b)) continue;
        if (b.left > float(area.x) || b.right < float(area.x + area.width)) continue;
        spans.emplace_back(b.top, b.bottom);
    }
    std::sort(spans.begin(), spans.end());
    float reached = float(area.y);
    for (const auto& [top, bottom] : spans) {
        if (top > reached) break;
        reached = std::max(reached, bottom);
    }
    return reached >= float(area.y + area.height);
}
// Sprites not drawn now (disabled, in an inactive object, transparent) but likely soon, and the art
// objects say they will bring (SpritePreload): their textures at the size they would be drawn at are
// made on the renderer's worker, so a power-up's first appearance does not rasterise its art on the
// frame. A few dozen asks a pass (each hashes the picture); the next pass goes on where this one
// stopped.
constexpr int kPrefetchAsksPerPass = 24;

void PrefetchUndrawn(Renderer& r, float ppu) {
    int asks = kPrefetchAsksPerPass;
    auto ask = [&](PrefetchNote& note, const Sprite& sprite, float scaleX, float scaleY) {
        const float w = sprite.width * std::fabs(scaleX) * ppu, h = sprite.height * std::fabs(scaleY) * ppu;
        if (!(w >= 1) || !(h >= 1) || w > 8192 || h > 8192) return;
        if (note.Ask(r, sprite, int(std::lround(w)), int(std::lround(h)))) --asks;
    };
    for (auto* s : ComponentList<SpriteRenderer>::All()) {
        if (asks <= 0) return;
        if (!s->sprite || (s->enabled && s->color.a > 0 && s->gameObject->ActiveInHierarchy())) continue;
        const Vec3 sc = s->gameObject->LossyScale();
        ask(s->prefetched, *s->sprite, sc.x, sc.y);
    }
    for (auto* p : ComponentList<SpritePreload>::All()) {
        if (asks <= 0) return;
        if (!p->sprite || !p->gameObject->ActiveInHierarchy()) continue;
        ask(p->prefetched, *p->sprite, p->scale.x, p->scale.y);
        // Kept while its object lives: else, never drawn, it would be the first texture the cache
        // lets go, long before the object brings it.
        p->prefetched.Keep(r);
    }
}
} // namespace

namespace {

// A play area narrower than the output leaves bands at its sides: there the sprites the camera
// names as its background are repeated sideways at the area's width (so lanes and patterns carry
// on), under a shade that keeps the eye on the play column.
void DrawSideBands(Renderer& r, const Camera& cam, const std::vector<Item>& items, const ScreenRect& area) {
    if (!cam.sideBandsShowBackground || area.x <= 0 || area.width <= 0) return;
    const float outW = float(r.Width()), outH = float(r.Height());
    const float left = float(area.x), right = float(area.x + area.width), step = float(area.width);
    for (const auto& [x0, x1] : {std::pair{0.0f, left}, std::pair{right, outW}}) {
        if (x1 <= x0) continue;
        r.SetClip(x0, 0, x1 - x0, outH);
        r.FillRect(x0, 0, x1 - x0, outH, cam.backgroundColor);
        for (const Item& it : items) {
            if (it.kind != 0 || !it.tex) continue;
            auto* s = static_cast<const SpriteRenderer*>(it.ptr);
            if (s->sortingOrder > cam.sideBandsUpToOrder) continue;
            // Copies one area-width apart, as many as reach across the band.
            const float dir = x1 <= left ? -1.0f : 1.0f;
            for (float k = 1; k < 64; ++k) {
                const float px = it.px + dir * k * step;
                if (px + it.w / 2 < x0 || px - it.w / 2 > x1) {
                    if ((dir < 0 && px + it.w / 2 < x0) || (dir > 0 && px - it.w / 2 > x1)) break;
                    continue;
                }
                r.DrawTexture(*it.tex, px, it.py, it.w, it.h, -s->gameObject->Rotation(), s->color);
            }
        }
        r.FillRect(x0, 0, x1 - x0, outH, cam.sideBandShade);
    }
    r.ClearClip();
}

} // namespace

void WorldRenderer::Draw(Renderer& r, const StepPoses* poses) {
    Camera* cam = Camera::Main();
    if (!cam || !cam->gameObject) return;
    const ScreenRect area = Screen::Area();
    const float ppu = cam->PixelsPerUnit();
    // The view is zooming when its scale changed within the last few frames drawn; the first frame
    // has nothing to compare with and is at rest.
    // Counted in steps: more frames of one step (a display faster than the step) hold no new scale.
    if (_lastPpu >= 0 && std::fabs(ppu - _lastPpu) > 1e-4f)
        _framesAtScale = 0;
    else if (_framesAtScale < kSettleFrames && r.Step() != _lastStep)
        ++_framesAtScale;
    _lastStep = r.Step();
    const bool zooming = _framesAtScale < kSettleFrames;
    _lastPpu = ppu;
    const float halfW = cam->orthographicSize * cam->Aspect(), halfH = cam->orthographicSize;
    // A step moves nothing by a quarter of the view: a longer move is a jump, drawn where it lands.
    const float reach = halfH * 0.5f;
    // The shake moves only what is drawn, never the camera the game reads.
    const Vec3 shake{cam->drawOffset.x, cam->drawOffset.y, 0};
    const Vec3 c =
        (poses ? poses->PlaceCamera(*cam, cam->gameObject->Position(), reach) : cam->gameObject->Position()) +
        shake;
    auto placed = [&](StepPoses::Kind kind, std::uint64_t sequence, const GameObject& o) {
        return poses ? poses->Place(kind, sequence, o.Position(), reach) : o.Position();
    };
    auto toPx = [&](float wx, float wy, float& px, float& py) {
        px = float(area.x) + (wx - c.x + halfW) * ppu;
        py = float(area.y) + (halfH - (wy - c.y)) * ppu;
    };
    auto visible = [&](float wx, float wy, float radius) {
        return std::fabs(wx - c.x) <= halfW + radius && std::fabs(wy - c.y) <= halfH + radius;
    };

    std::vector<Item> items;
    for (auto* s : ComponentList<SpriteRenderer>::All())
        if (s->enabled && s->sprite && s->color.a > 0 && s->gameObject->ActiveInHierarchy())
            items.push_back({s->sortingOrder, 0, s->Sequence(), s});
    for (auto* p : ComponentList<ParticleSystem>::All())
        if (p->IsPlaying() && p->gameObject->ActiveInHierarchy())
            items.push_back({p->sortingOrder, 1, p->Sequence(), p});
    for (auto* t : ComponentList<TextMesh>::All())
        if (t->enabled && !t->text.empty() && t->gameObject->ActiveInHierarchy())
            items.push_back({t->sortingOrder, 2, t->Sequence(), t});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.seq < b.seq;
    });

    for (Item& it : items) {
        if (it.kind != 0) continue;
        auto* s = static_cast<SpriteRenderer*>(const_cast<void*>(it.ptr));
        const Vec3 p = placed(StepPoses::Kind::Sprite, s->Sequence(), *s->gameObject);
        const Vec3 sc = s->gameObject->LossyScale();
        const float w = s->sprite->width * std::fabs(sc.x), h = s->sprite->height * std::fabs(sc.y);
        if (!visible(p.x, p.y, std::max(w, h))) continue;
        // At rest, rasterise at the exact pixel size and draw unscaled. While the view zooms (the
        // game-over pulse, a resize) or the sprite itself grows or turns (a blast, a spinning
        // pickup), scale the nearest texture already made: rasterising a screen-sized tile costs
        // several frames, and every step of a zoom or a spin would make another.
        const int texW = std::max(1, int(std::lround(w * ppu)));
        const int texH = std::max(1, int(std::lround(h * ppu)));
        const bool newSize = s->drawnPixelW > 0 && (s->drawnPixelW != texW || s->drawnPixelH != texH);
        if (newSize) s->drawnSizeStep = r.Step();
        const bool resizing = zooming || newSize || (s->drawnSizeStep == r.Step() && s->drawnSizeStep > 0);
        s->drawnPixelW = texW;
        s->drawnPixelH = texH;
        // Screen-sized art (the background tiles) is never rasterised mid-zoom: each one is
        // megabytes and tens of milliseconds.
        const bool large = texW * texH > kLargeSprite;
        if (resizing) it.tex = r.CachedSvgNear(s->sprite->svg, texW, texH, large);
        // Settled at a new size (the zoom holds, the window was resized), screen-sized art is made
        // on the renderer's worker; until it arrives (or for good, when the cache has no room for
        // it) the nearest one is scaled.
        if (!resizing && large && r.Prefetching()) {
            r.Prefetch(s->sprite->svg, texW, texH);
            it.tex = r.CachedSvgNear(s->sprite->svg, texW, texH, true);
        }
        if (!it.tex) {
            const int loadW = resizing ? Quantize(w * ppu) : texW,
                      loadH = resizing ? Quantize(h * ppu) : texH;
            it.tex = r.LoadSvg(s->sprite->svg, loadW, loadH, s->sprite->name, Renderer::SvgFit::Stretch);
        }
        if (!it.tex) continue;
        toPx(p.x, p.y, it.px, it.py);
        const bool unscaled = !resizing && it.tex->Width() == texW && it.tex->Height() == texH;
        it.w = unscaled ? float(texW) : w * ppu;
        it.h = unscaled ? float(texH) : h * ppu;
    }

    DropHidden(items);
    DrawSideBands(r, *cam, items, area);
    r.SetClip(float(area.x), float(area.y), float(area.width), float(area.height));
    // The camera's colour shows only where no opaque sprite covers the area.
    if (!Covered(items, area))
        r.FillRect(float(area.x), float(area.y), float(area.width), float(area.height), cam->backgroundColor);
    for (const Item& it : items) {
        if (it.kind == 0) {
            if (!it.tex) continue;
            auto* s = static_cast<const SpriteRenderer*>(it.ptr);
            r.DrawTexture(*it.tex, it.px, it.py, it.w, it.h, -s->gameObject->Rotation(), s->color);
        } else if (it.kind == 1) {
            auto* ps = static_cast<const ParticleSystem*>(it.ptr);
            const std::string& svg = ps->sprite ? ps->sprite->svg : DotSvg();
            const int texSize = Quantize(std::max(ps->sizeStart, ps->sizeEnd) * ppu);
            auto tex = r.LoadSvg(svg, texSize, texSize, ps->sprite ? ps->sprite->name : "particle");
            if (!tex) continue;
            for (const auto& pt : ps->Particles()) {
                const float t = std::clamp(pt.age / pt.life, 0.0f, 1.0f);
                const float size = (ps->sizeStart + (ps->sizeEnd - ps->sizeStart) * t) * ppu;
                if (size <= 0.5f) continue;
                Color col{ps->colorStart.r + (ps->colorEnd.r - ps->colorStart.r) * t,
                          ps->colorStart.g + (ps->colorEnd.g - ps->colorStart.g) * t,
                          ps->colorStart.b + (ps->colorEnd.b - ps->colorStart.b) * t,
                          ps->colorStart.a + (ps->colorEnd.a - ps->colorStart.a) * t};
                float px, py;
                toPx(pt.position.x, pt.position.y, px, py);
                r.DrawTexture(*tex, px, py, size, size, -pt.angle, col);
            }
        } else {
            auto* t = static_cast<const TextMesh*>(it.ptr);
            const Vec3 p = placed(StepPoses::Kind::Text, t->Sequence(), *t->gameObject);
            if (!visible(p.x, p.y, t->characterSize * 8)) continue;
            const float px_h = t->characterSize * std::fabs(t->gameObject->LossyScale().y) * ppu;
            float px, py;
            toPx(p.x, p.y, px, py);
            r.DrawText(t->text, px, py, px_h, t->color, t->alignment, t->bold, zooming);
        }
    }
    r.ClearClip();
    if (r.Prefetching() && !zooming && --_framesToPrefetch <= 0) {
        _framesToPrefetch = kPrefetchEveryFrames;
        PrefetchUndrawn(r, ppu);
    }
}

} // namespace eng
