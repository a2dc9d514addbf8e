#include "platform/render/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"

namespace eng {
namespace {
int g_lastDrawCount = 0;
// Pixels beyond which a sprite counts as screen-sized art.
constexpr int kLargeSprite = 512 * 512;
// The last frame's scale; below 0 when there was none (a new engine draws its first frame at rest).
float g_lastPpu = -1;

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

// Whether opaque, unrotated sprites drawn across the whole width of the area cover all of its
// height (the background tiles do): then nothing under them can show.
bool Covered(const std::vector<Item>& items, const ScreenRect& area) {
    std::vector<std::pair<float, float>> spans;
    for (const Item& it : items) {
        if (it.kind != 0 || !it.tex || !it.tex->Opaque()) continue;
        auto* s = static_cast<const SpriteRenderer*>(it.ptr);
        if (s->color.a < 1.0f || s->gameObject->Rotation() != 0.0f) continue;
        // An unscaled copy lands on the whole pixels the renderer rounds it to; a scaled one gets a
        // pixel of slack on each side for SDL's rounding of its edges.
        float left, top, right, bottom;
        if (it.w == float(it.tex->Width()) && it.h == float(it.tex->Height())) {
            left = std::round(it.px - it.w * 0.5f);
            top = std::round(it.py - it.h * 0.5f);
            right = left + it.w;
            bottom = top + it.h;
        } else {
            left = it.px - it.w * 0.5f + 1;
            top = it.py - it.h * 0.5f + 1;
            right = it.px + it.w * 0.5f - 1;
            bottom = it.py + it.h * 0.5f - 1;
        }
        if (left > float(area.x) || right < float(area.x + area.width)) continue;
        spans.emplace_back(top, bottom);
    }
    std::sort(spans.begin(), spans.end());
    float reached = float(area.y);
    for (const auto& [top, bottom] : spans) {
        if (top > reached) break;
        reached = std::max(reached, bottom);
    }
    return reached >= float(area.y + area.height);
}
} // namespace

int WorldRenderer::LastDrawCount() { return g_lastDrawCount; }
void WorldRenderer::Reset() { g_lastPpu = -1; }

void WorldRenderer::Draw(Renderer& r) {
    Camera* cam = Camera::Main();
    if (!cam || !cam->gameObject) return;
    const ScreenRect area = Screen::Area();
    const float ppu = cam->PixelsPerUnit();
    // The view is zooming when its scale changed since the last frame drawn; the first frame has
    // nothing to compare with and is at rest.
    const bool zooming = g_lastPpu >= 0 && std::fabs(ppu - g_lastPpu) > 1e-4f;
    g_lastPpu = ppu;
    const Vec3 c = cam->gameObject->Position();
    const float halfW = cam->orthographicSize * cam->Aspect(), halfH = cam->orthographicSize;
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
        const Vec3 p = s->gameObject->Position();
        const Vec3 sc = s->gameObject->LossyScale();
        const float w = s->sprite->width * std::fabs(sc.x), h = s->sprite->height * std::fabs(sc.y);
        if (!visible(p.x, p.y, std::max(w, h))) continue;
        // At rest, rasterise at the exact pixel size and draw unscaled. While the view zooms (the
        // game-over pulse, a resize) or the sprite itself grows or turns (a blast, a spinning
        // pickup), scale the nearest texture already made: rasterising a screen-sized tile costs
        // several frames, and every step of a zoom or a spin would make another.
        const int texW = std::max(1, int(std::lround(w * ppu)));
        const int texH = std::max(1, int(std::lround(h * ppu)));
        const bool resizing =
            zooming || (s->drawnPixelW > 0 && (s->drawnPixelW != texW || s->drawnPixelH != texH));
        s->drawnPixelW = texW;
        s->drawnPixelH = texH;
        // Screen-sized art (the background tiles) is never rasterised mid-zoom: each one is
        // megabytes and tens of milliseconds.
        if (resizing) it.tex = r.CachedSvgNear(s->sprite->svg, texW, texH, texW * texH > kLargeSprite);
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

    r.SetClip(float(area.x), float(area.y), float(area.width), float(area.height));
    // The camera's colour shows only where no opaque sprite covers the area.
    if (!Covered(items, area))
        r.FillRect(float(area.x), float(area.y), float(area.width), float(area.height), cam->backgroundColor);
    int drawn = 0;
    for (const Item& it : items) {
        if (it.kind == 0) {
            if (!it.tex) continue;
            auto* s = static_cast<const SpriteRenderer*>(it.ptr);
            r.DrawTexture(*it.tex, it.px, it.py, it.w, it.h, -s->gameObject->Rotation(), s->color);
            ++drawn;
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
                ++drawn;
            }
        } else {
            auto* t = static_cast<const TextMesh*>(it.ptr);
            const Vec3 p = t->gameObject->Position();
            if (!visible(p.x, p.y, t->characterSize * 8)) continue;
            const float px_h = t->characterSize * std::fabs(t->gameObject->LossyScale().y) * ppu;
            float px, py;
            toPx(p.x, p.y, px, py);
            r.DrawText(t->text, px, py, px_h, t->color, t->alignment, t->bold, zooming);
            ++drawn;
        }
    }
    r.ClearClip();
    g_lastDrawCount = drawn;
}

} // namespace eng
