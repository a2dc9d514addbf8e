// A frame drawn only where it differs from the last must give exactly the pixels of drawing it
// whole: the two renderers below draw the same changing scene, one with damage tracking.
#include "platform/render/Damage.h"
#include "platform/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr int kW = 160, kH = 120;

// Gradients, so that a copy sampled a texel off shows.
const char* const kArt[] = {
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#f00"/><stop offset="0.5" stop-color="#0f8"/><stop offset="1" stop-color="#00f"/></linearGradient></defs><rect width="32" height="32" fill="url(#g)"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><defs><radialGradient id="g"><stop offset="0" stop-color="#ff0"/><stop offset="1" stop-color="#80f" stop-opacity="0.3"/></radialGradient></defs><circle cx="16" cy="16" r="15" fill="url(#g)"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><defs><linearGradient id="g"><stop offset="0" stop-color="#0ff"/><stop offset="1" stop-color="#f0f"/></linearGradient></defs><rect width="40" height="20" rx="6" fill="url(#g)"/></svg>)svg",
};
constexpr int kArtCount = 3;
const char* const kTexts[] = {"12", "345", "BEST"};

struct Item {
    enum Kind { Sprite, Region, Fill, Text, ClipOn, ClipOff } kind = Sprite;
    int art = 0;   // Sprite: kArt; Region: the texture's top-left quarter; Text: kTexts
    int size = 32; // the texture's side (Sprite, Region)
    float x = 0, y = 0, w = 0, h = 0, angle = 0;
    Color tint{1, 1, 1, 1};
};

struct Scene {
    Color background{0.1f, 0.2f, 0.3f, 1};
    bool clearFirst = false;
    std::vector<Item> items;
};

// `midway` runs after the first `at` items.
void Draw(Renderer& r, const Scene& s, std::size_t at = 0, const std::function<void()>& midway = {}) {
    if (s.clearFirst)
        r.Clear(s.background);
    else
        r.FillRect(0, 0, kW, kH, s.background);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (midway && i == at) midway();
        const Item& it = s.items[i];
        switch (it.kind) {
        case Item::Sprite:
        case Item::Region:
            if (auto t = r.LoadSvg(kArt[it.art], it.size, it.size, "art", Renderer::SvgFit::Stretch)) {
                if (it.kind == Item::Sprite)
                    r.DrawTexture(*t, it.x, it.y, it.w, it.h, it.angle, it.tint);
                else
                    r.DrawTextureRegion(*t, 0, 0, 0.5f, 0.5f, it.x, it.y, it.w, it.h, it.angle, it.tint);
            }
            break;
        case Item::Fill: r.FillRect(it.x, it.y, it.w, it.h, it.tint); break;
        case Item::Text: r.DrawText(kTexts[it.art], it.x, it.y, it.h, it.tint); break;
        case Item::ClipOn: r.SetClip(it.x, it.y, it.w, it.h); break;
        case Item::ClipOff: r.ClearClip(); break;
        }
    }
}

std::vector<std::uint32_t> Pixels(Renderer& r) {
    std::vector<std::uint32_t> px(std::size_t(kW) * kH);
    auto* sdl = static_cast<SDL_Renderer*>(r.SdlRenderer());
    EXPECT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4), 0);
    return px;
}

int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xffffff) != (b[i] & 0xffffff);
    return n;
}

struct Pair {
    std::unique_ptr<Renderer> whole = Renderer::CreateOffscreen(kW, kH),
                              tracked = Renderer::CreateOffscreen(kW, kH);
    Pair() {
        if (tracked) tracked->SetDamageTracking(true);
    }
    // Both draw the scene and present it; the pixels differing between them.
    int Frame(const Scene& s) {
        Draw(*whole, s);
        Draw(*tracked, s);
        whole->Present();
        tracked->Present();
        return Differing(Pixels(*whole), Pixels(*tracked));
    }
};

Item RandomItem(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-20, float(kW) + 20), size(4, 70), unit(0, 1);
    Item it;
    const int k = int(rng() % 10);
    it.kind = k < 5   ? Item::Sprite
              : k < 6 ? Item::Region
              : k < 8 ? Item::Fill
              : k < 9 ? Item::Text
                      : Item::ClipOn;
    it.art = int(rng() % kArtCount);
    it.size = (rng() % 2) ? 32 : 20;
    it.x = pos(rng);
    it.y = pos(rng) * kH / kW;
    it.w = (rng() % 3 == 0) ? float(it.size) : size(rng); // some unscaled, some scaled
    it.h = (rng() % 3 == 0) ? float(it.size) : size(rng);
    if (it.kind == Item::Sprite && rng() % 4 == 0) it.angle = unit(rng) * 360;
    if (it.kind == Item::Text) it.h = 8 + unit(rng) * 20;
    it.tint = {unit(rng), unit(rng), unit(rng), (rng() % 2) ? 1.0f : unit(rng)};
    if (it.kind == Item::Fill && rng() % 3 == 0) { // a whole-screen shade, as pages stack them
        it.x = it.y = 0;
        it.w = kW;
        it.h = kH;
        it.tint.a = 0.2f + 0.5f * unit(rng);
    }
    return it;
}

// One change of the kind a game makes between frames.
void Change(Scene& s, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0, 1);
    auto pick = [&]() -> Item& { return s.items[rng() % s.items.size()]; };
    switch (rng() % 9) {
    case 0: break;                                     // the same frame again
    case 1: pick().x += (unit(rng) - 0.5f) * 2; break; // a sub-pixel drift
    case 2: pick().y += float(int(rng() % 9) - 4); break;
    case 3: pick().tint.a = unit(rng); break;
    case 4:
        s.items.insert(s.items.begin() + std::ptrdiff_t(rng() % (s.items.size() + 1)), RandomItem(rng));
        break;
    case 5:
        if (s.items.size() > 2) s.items.erase(s.items.begin() + std::ptrdiff_t(rng() % s.items.size()));
        break;
    case 6: pick().angle += 7; break;
    case 7: pick().w *= 1.05f; break;
    case 8:
        if (rng() % 4 == 0) s.background = {unit(rng), unit(rng), unit(rng), 1};
        if (rng() % 4 == 0) s.clearFirst = !s.clearFirst;
        break;
    }
    // A clip is closed again a few calls later, as pages do.
    for (std::size_t i = 0; i < s.items.size(); ++i)
        if (s.items[i].kind == Item::ClipOn) {
            const std::size_t end = std::min(s.items.size(), i + 4);
            if (end == s.items.size() || s.items[end].kind != Item::ClipOff) {
                Item off;
                off.kind = Item::ClipOff;
                s.items.insert(s.items.begin() + std::ptrdiff_t(end), off);
            }
        }
}

} // namespace

TEST(DamageTest, FramesDrawnWhereTheyChangeGiveThePixelsOfFramesDrawnWhole) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Pair pair;
        ASSERT_TRUE(pair.whole && pair.tracked);
        std::mt19937 rng(seed);
        Scene s;
        for (int i = 0; i < 12; ++i) s.items.push_back(RandomItem(rng));
        std::size_t partial = 0;
        for (int frame = 0; frame < 150; ++frame) {
            const int changes = 1 + int(rng() % 3);
            for (int c = 0; c < changes; ++c) Change(s, rng);
            ASSERT_EQ(pair.Frame(s), 0) << "frame " << frame;
            partial += pair.tracked->DrawnArea() < std::size_t(kW) * kH;
        }
        // Most frames change a part; were they all drawn whole, the test would show nothing.
        EXPECT_GT(partial, 50u);
    }
}

TEST(DamageTest, AStillFrameDrawsNothingAndASmallChangeOnlyItsPart) {
    Pair pair;
    ASSERT_TRUE(pair.whole && pair.tracked);
    Scene s;
    for (int i = 0; i < 6; ++i) {
        Item it;
        it.art = i % kArtCount;
        it.x = 20.0f + 24.0f * float(i);
        it.y = 60;
        it.w = it.h = 32; // unscaled
        s.items.push_back(it);
    }
    Item score;
    score.kind = Item::Text;
    score.x = 80;
    score.y = 20;
    score.h = 16;
    s.items.push_back(score);

    EXPECT_EQ(pair.Frame(s), 0);
    EXPECT_EQ(pair.tracked->DrawnArea(), std::size_t(kW) * kH); // the first frame is drawn whole
    EXPECT_EQ(pair.Frame(s), 0);
    EXPECT_EQ(pair.tracked->DrawnArea(), 0u);

    s.items.back().art = 1; // the score counts on
    EXPECT_EQ(pair.Frame(s), 0);
    EXPECT_GT(pair.tracked->DrawnArea(), 0u);
    EXPECT_LT(pair.tracked->DrawnArea(), std::size_t(kW) * 40);

    // A scaled sprite moved: it is drawn again whole, with what lies under and over it.
    s.items[2].w = 40;
    EXPECT_EQ(pair.Frame(s), 0);
    EXPECT_LT(pair.tracked->DrawnArea(), std::size_t(kW) * kH / 2);
}

TEST(DamageTest, ReadingOrDrawingOnTheTargetMidFrameKeepsThePixels) {
    Pair pair;
    ASSERT_TRUE(pair.whole && pair.tracked);
    std::mt19937 rng(9);
    Scene s;
    for (int i = 0; i < 10; ++i) s.items.push_back(RandomItem(rng));
    EXPECT_EQ(pair.Frame(s), 0);

    // Read halfway through a frame: what waits is drawn first, and the rest as it comes.
    s.items[0].x += 3;
    s.items[7].y -= 2;
    std::uint32_t read[2] = {};
    int n = 0;
    for (Renderer* r : {pair.whole.get(), pair.tracked.get()}) {
        std::uint32_t& px = read[n++];
        Draw(*r, s, 5, [&] {
            std::uint8_t red, green, blue;
            ASSERT_TRUE(r->ReadPixel(40, 40, red, green, blue));
            px = std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
        });
        r->Present();
    }
    EXPECT_EQ(read[0], read[1]);
    EXPECT_EQ(Differing(Pixels(*pair.whole), Pixels(*pair.tracked)), 0);
    EXPECT_EQ(pair.tracked->DrawnArea(), std::size_t(kW) * kH);
    EXPECT_EQ(pair.Frame(s), 0);
    EXPECT_EQ(pair.tracked->DrawnArea(), 0u); // the frame read midway is the last frame as any

    // Someone drew through SDL (the log console): the next frame is drawn whole.
    EXPECT_EQ(pair.Frame(s), 0);
    pair.tracked->Flush();
    auto* sdl = static_cast<SDL_Renderer*>(pair.tracked->SdlRenderer());
    SDL_SetRenderDrawColor(sdl, 255, 0, 255, 255);
    const SDL_Rect scribble{0, 0, kW, 10};
    SDL_RenderFillRect(sdl, &scribble);
    pair.tracked->Present();
    EXPECT_EQ(pair.Frame(s), 0);
    EXPECT_EQ(pair.tracked->DrawnArea(), std::size_t(kW) * kH);
}

TEST(DamageTest, ChangedCallsAreMatchedInOrderAndWholeOnlyCopiesAreNotCut) {
    // Placement alone: a sprite more in the middle of the frame damages only that sprite.
    auto r = Renderer::CreateOffscreen(kW, kH);
    ASSERT_TRUE(r);
    auto art = r->LoadSvg(kArt[0], 32, 32, "art", Renderer::SvgFit::Stretch);
    ASSERT_TRUE(art);
    auto record = [&](bool extra, float scaledW) {
        std::vector<DrawOp> ops;
        r->Record(&ops);
        r->FillRect(0, 0, kW, kH, {0, 0, 0, 1});
        for (int i = 0; i < 5; ++i) {
            r->DrawTexture(*art, 20.0f + 30.0f * float(i), 30, 32, 32);
            if (extra && i == 1) r->DrawTexture(*art, 140, 100, 32, 32);
        }
        r->DrawTexture(*art, 60, 60, scaledW, 40); // scaled: drawn whole
        r->Record(nullptr);
        return ops;
    };
    const PixelRect target{0, 0, kW, kH};
    const auto beforeOps = record(false, 50), nowOps = record(true, 50);
    const auto before = Place(beforeOps, target, target), now = Place(nowOps, target, target);
    const auto rects = Damage(beforeOps, before, nowOps, now, target);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(rects[0].Contains({124, 84, 32, 32}));
    EXPECT_LT(rects[0].Area(), 40 * 40);

    // A change that touches the scaled copy grows to hold all of it.
    const auto movedOps = record(false, 52);
    const auto moved = Place(movedOps, target, target);
    const auto grown = Damage(beforeOps, before, movedOps, moved, target);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_TRUE(grown[0].Contains({60 - 26, 60 - 20, 52, 40}));

    EXPECT_TRUE(Damage(beforeOps, before, beforeOps, before, target).empty());
}
