// Large translucent fills and tinted or faded copies take the renderer's own blending loops; they
// must give SDL's pixels exactly.
#include "platform/render/DrawReplay.h"
#include "platform/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

// A target of many different colours, drawn the same on both renderers.
void Paint(Renderer& r) {
    auto* sdl = static_cast<SDL_Renderer*>(r.SdlRenderer());
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    for (int y = 0; y < 96; y += 4)
        for (int x = 0; x < 128; x += 4) {
            SDL_SetRenderDrawColor(sdl, Uint8(x * 2), Uint8(y * 2 + 7), Uint8((x * y) & 0xff), 255);
            const SDL_Rect cell{x, y, 4, 4};
            SDL_RenderFillRect(sdl, &cell);
        }
}

// Two renderers painted alike: one drawn through the renderer, the other by SDL directly.
struct Pair {
    std::unique_ptr<Renderer> mine = Renderer::CreateOffscreen(128, 96),
                              sdls = Renderer::CreateOffscreen(128, 96);
    Pair() {
        if (!mine || !sdls) return;
        Paint(*mine);
        Paint(*sdls);
    }
    // Pixels the two targets disagree on.
    int Differing() const {
        int n = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                std::uint8_t r1 = 0, g1 = 0, b1 = 0, r2 = 1, g2 = 1, b2 = 1;
                mine->ReadPixel(x, y, r1, g1, b1);
                sdls->ReadPixel(x, y, r2, g2, b2);
                n += r1 != r2 || g1 != g2 || b1 != b2;
            }
        return n;
    }
};

// One copy of the 37 x 29 picture drawn through the renderer on one target, and the very call it
// recorded handed to SDL's own blitter on the other, both clipped alike (no clip when empty): the
// pixels the two disagree on. `exact`: whether the call must be an unscaled one.
int CopyAgainstSdl(const std::string& svg, const SDL_Rect& clip, bool exact,
                   const std::function<void(Renderer&, const Texture&)>& draw) {
    Pair pair;
    auto& [mine, sdls] = pair;
    if (!mine || !sdls) return -1;
    const auto sprite = mine->LoadSvg(svg, 37, 29, "sprite", Renderer::SvgFit::Stretch);
    const auto sdlSprite = sdls->LoadSvg(svg, 37, 29, "sprite", Renderer::SvgFit::Stretch);
    if (!sprite || !sdlSprite) return -1;
    std::vector<DrawOp> ops;
    mine->Record(&ops);
    const bool clipped = clip.w > 0;
    if (clipped) mine->SetClip(float(clip.x), float(clip.y), float(clip.w), float(clip.h));
    draw(*mine, *sprite);
    mine->Record(nullptr);
    if (ops.empty() || ops.back().exact != exact) return -1;
    DrawOp op = ops.back();
    op.texture = sdlSprite; // the same call, to SDL's own blitter
    auto* sdl = static_cast<SDL_Renderer*>(sdls->SdlRenderer());
    if (clipped) SDL_RenderSetClipRect(sdl, &clip);
    ReplayToSdl(sdl, op);
    return pair.Differing();
}

TEST(BlendFillTest, LargeTranslucentFillsMatchSdlPixelForPixel) {
    struct Case {
        const char* name;
        Color color;
        SDL_FRect rect;
        bool clipped;
    };
    const Case cases[] = {
        {"page dimmer", {0, 0, 0, 0.4f}, {0, 0, 128, 96}, false},
        {"coloured, off the edges", {0.9f, 0.3f, 0.6f, 0.7f}, {-10.5f, 3.7f, 150, 120}, false},
        {"clipped", {0.2f, 0.8f, 0.1f, 0.5f}, {0, 0, 128, 96}, true},
        {"nearly opaque", {1, 1, 1, 0.99f}, {8, 8, 100, 70}, false},
        // Rows done four pixels at a time, with three left over.
        {"odd width", {0.1f, 0.5f, 0.9f, 0.33f}, {5, 2, 103, 80}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        auto& [mine, sdls] = pair;
        ASSERT_TRUE(mine && sdls);
        if (c.clipped) {
            mine->SetClip(20, 10, 60, 50);
            sdls->SetClip(20, 10, 60, 50);
        }
        mine->FillRect(c.rect.x, c.rect.y, c.rect.w, c.rect.h, c.color);
        auto* sdl = static_cast<SDL_Renderer*>(sdls->SdlRenderer());
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, Uint8(std::lround(c.color.r * 255)), Uint8(std::lround(c.color.g * 255)),
                               Uint8(std::lround(c.color.b * 255)), Uint8(std::lround(c.color.a * 255)));
        SDL_RenderFillRectF(sdl, &c.rect);
        EXPECT_EQ(pair.Differing(), 0);
        // And a later draw lands over the fill, not under it.
        mine->ClearClip();
        mine->FillRect(0, 0, 4, 4, {1, 0, 0, 1});
        std::uint8_t r, g, b;
        ASSERT_TRUE(mine->ReadPixel(1, 1, r, g, b));
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 0);
    }
}

// Pages stack their shades over the same screen: fills of one box in a row are drawn as one fill of
// the colour they make together (within a step of a byte of drawing each), and anything drawn in
// between keeps them apart and in order.
TEST(BlendFillTest, StackedFillsOfOneBoxAreOnePassOfTheColourTheyMake) {
    const std::string kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                             R"(<rect width="4" height="4" fill="#ffffff"/></svg>)";
    struct Fill {
        SDL_FRect rect;
        Color color;
        bool copyBefore = false; // a sprite drawn just before this fill
    };
    struct Case {
        const char* name;
        std::vector<Fill> fills;
        std::vector<DrawOp::Kind> recorded;
    };
    using K = DrawOp::Kind;
    const SDL_FRect all{0, 0, 128, 96};
    const Case cases[] = {
        {"a sub page's shade over the menu's",
         {{all, {0.03f, 0.04f, 0.11f, 0.68f}}, {all, {0.03f, 0.04f, 0.11f, 0.4f}}},
         {K::Fill}},
        {"three in a row",
         {{all, {0.9f, 0.1f, 0.1f, 0.3f}}, {all, {0.1f, 0.9f, 0.1f, 0.5f}}, {all, {0.1f, 0.1f, 0.9f, 0.2f}}},
         {K::Fill}},
        {"an opaque fill hides the one under it",
         {{all, {0.5f, 0.5f, 0.5f, 0.5f}}, {all, {0.2f, 0.6f, 0.4f, 1}}},
         {K::Fill}},
        {"another box", {{all, {0, 0, 0, 0.5f}}, {{8, 8, 64, 64}, {1, 1, 1, 0.5f}}}, {K::Fill, K::Fill}},
        {"a sprite between",
         {{all, {0, 0, 0, 0.5f}}, {all, {1, 1, 1, 0.5f}, true}},
         {K::Fill, K::Copy, K::Fill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        auto& [mine, sdls] = pair;
        ASSERT_TRUE(mine && sdls);
        const auto sprite = mine->LoadSvg(kSvg, 4, 4);
        const auto sdlSprite = sdls->LoadSvg(kSvg, 4, 4);
        ASSERT_TRUE(sprite && sdlSprite);
        std::vector<DrawOp> ops;
        mine->Record(&ops);
        auto* sdl = static_cast<SDL_Renderer*>(sdls->SdlRenderer());
        for (const Fill& f : c.fills) {
            if (f.copyBefore) {
                mine->DrawTexture(*sprite, 50, 50, 4, 4);
                sdls->DrawTexture(*sdlSprite, 50, 50, 4, 4);
            }
            mine->FillRect(f.rect.x, f.rect.y, f.rect.w, f.rect.h, f.color);
            SDL_SetRenderDrawBlendMode(sdl, f.color.a < 1 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, Uint8(std::lround(f.color.r * 255)),
                                   Uint8(std::lround(f.color.g * 255)), Uint8(std::lround(f.color.b * 255)),
                                   Uint8(std::lround(f.color.a * 255)));
            SDL_RenderFillRectF(sdl, &f.rect);
        }
        mine->Record(nullptr);
        std::vector<DrawOp::Kind> kinds(ops.size());
        std::transform(ops.begin(), ops.end(), kinds.begin(), [](const DrawOp& op) { return op.kind; });
        EXPECT_EQ(kinds, c.recorded);
        int worst = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                std::uint8_t r1, g1, b1, r2, g2, b2;
                ASSERT_TRUE(mine->ReadPixel(x, y, r1, g1, b1) && sdls->ReadPixel(x, y, r2, g2, b2));
                worst = std::max({worst, std::abs(r1 - r2), std::abs(g1 - g2), std::abs(b1 - b2)});
            }
        EXPECT_LE(worst, 2);
    }
}

// A tinted or faded unscaled copy (a coloured text, a fading label, a magnet's reach) is blended
// by the renderer itself, with SDL's arithmetic: the pixels of SDL's own blitter, exactly.
TEST(BlendFillTest, TintedAndFadedCopiesMatchSdlPixelForPixel) {
    // Translucent edges and a soft middle; 37 px wide leaves a row's last pixels to the plain loop.
    const std::string kSvg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="37" height="29"><defs><radialGradient id="g">)svg"
        R"svg(<stop offset="0" stop-color="#ffcc33"/><stop offset="1" stop-color="#3366ff" stop-opacity="0.2"/>)svg"
        R"svg(</radialGradient></defs><ellipse cx="18.5" cy="14.5" rx="18" ry="14" fill="url(#g)"/></svg>)svg";
    struct Case {
        const char* name;
        Color tint;
        float cx, cy;
        bool clipped = false;
    };
    const Case cases[] = {
        {"faded", {1, 1, 1, 0.43f}, 40, 30},
        {"tinted", {0.9f, 0.3f, 0.6f, 1}, 40, 30},
        {"tinted and faded", {0.2f, 0.8f, 0.5f, 0.85f}, 64.5f, 47.5f},
        {"off the top left", {1, 1, 1, 0.6f}, 5, 3},
        {"off the bottom right", {0.5f, 0.5f, 1, 0.7f}, 125, 93},
        {"clipped", {1, 0.9f, 0.9f, 0.5f}, 40, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SDL_Rect clip = c.clipped ? SDL_Rect{30, 20, 21, 17} : SDL_Rect{0, 0, 0, 0};
        EXPECT_EQ(CopyAgainstSdl(kSvg, clip, true,
                                 [&c](Renderer& r, const Texture& t) {
                                     r.DrawTexture(t, c.cx, c.cy, 37, 29, 0, c.tint);
                                 }),
                  0);
    }
}

// While the view zooms every sprite is a scaled copy, plain, tinted or faded; one inside the
// target and the clip is blended by the renderer itself, with SDL's stepping and arithmetic: the
// pixels of SDL's own scaling blitter, exactly, over clear corners, soft edges and a solid part.
// The rest (past an edge, clipped) stay SDL's.
TEST(BlendFillTest, ScaledCopiesMatchSdlPixelForPixel) {
    const std::string kSvg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="37" height="29"><defs><radialGradient id="g">)svg"
        R"svg(<stop offset="0" stop-color="#ffcc33"/><stop offset="1" stop-color="#3366ff" stop-opacity="0.2"/>)svg"
        R"svg(</radialGradient></defs><ellipse cx="18.5" cy="14.5" rx="18" ry="14" fill="url(#g)"/>)svg"
        R"svg(<rect x="4" y="8" width="14" height="13" fill="#20a060"/></svg>)svg";
    struct Case {
        const char* name;
        Color tint;
        float cx, cy, w, h;
        SDL_Rect clip = {0, 0, 0, 0}; // none when empty
    };
    const Case cases[] = {
        {"grown", {1, 1, 1, 1}, 60, 45, 81, 61},
        {"shrunk", {1, 1, 1, 1}, 60, 45, 23, 17},
        {"grown on fractions", {1, 1, 1, 1}, 61.3f, 44.8f, 52.6f, 40.3f},
        {"faded and shrunk", {1, 1, 1, 0.5f}, 40.5f, 30.5f, 30.2f, 20.7f},
        {"tinted and grown", {0.9f, 0.3f, 0.6f, 0.8f}, 64, 48, 120, 90},
        {"one side only", {1, 1, 1, 0.7f}, 50, 40, 37, 50},
        {"off the top left", {1, 1, 1, 0.6f}, 10, 8, 60, 45},
        // A frame drawn only where it changed clips every copy to each changed rectangle.
        {"clipped inside", {1, 0.9f, 0.9f, 0.5f}, 40, 30, 50, 40, {30, 20, 21, 17}},
        {"clipped at the left", {1, 1, 1, 1}, 60.4f, 45.2f, 71.3f, 55.9f, {41, 0, 128, 96}},
        {"clipped at the right and bottom", {1, 1, 1, 0.8f}, 60, 45, 97, 73, {0, 0, 77, 59}},
        {"clipped, shrunk", {1, 1, 1, 1}, 60, 45, 25, 19, {55, 40, 30, 30}},
        {"clip beside it", {1, 1, 1, 1}, 30, 30, 40, 40, {90, 70, 20, 20}},
        {"clipped on every side, shrunk", {1, 1, 1, 0.9f}, 64.7f, 48.2f, 33.4f, 26.1f, {55, 40, 13, 11}},
        {"clipped, tinted, on fractions",
         {0.3f, 0.9f, 0.7f, 0.6f},
         50.3f,
         41.9f,
         88.8f,
         63.1f,
         {17, 23, 61, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CopyAgainstSdl(kSvg, c.clip, false,
                                 [&c](Renderer& r, const Texture& t) {
                                     r.DrawTexture(t, c.cx, c.cy, c.w, c.h, 0, c.tint);
                                 }),
                  0);
    }
}

} // namespace
