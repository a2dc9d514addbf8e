// The sprite texture cache: its byte bound, exact-box textures, and what zooming costs.
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/WorldRenderer.h"
#include "platform/render/Texture.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace eng;

namespace {

const std::string kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                            R"(<rect width="5" height="10" fill="#ff0000"/>)"
                            R"(<rect x="5" width="5" height="10" fill="#00ff00"/></svg>)";

std::size_t Bytes(int w, int h) { return std::size_t(w) * std::size_t(h) * 4; }

TEST(SpriteCacheTest, ByteBoundEvictsTheLeastRecentlyUsedButNeverThisFramesTextures) {
    auto r = Renderer::CreateOffscreen(64, 64);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(r->SvgCacheBudget(), std::size_t(24) << 20) << "the default bound is stated and sane";
    r->SetSvgCacheBudget(Bytes(100, 100) * 3);

    // One new size per frame: the bound holds, the oldest goes first.
    std::shared_ptr<Texture> held;
    for (int side = 100; side < 110; ++side) {
        r->BeginFrame();
        auto t = r->LoadSvg(kSquare, side, side, "square", Renderer::SvgFit::Stretch);
        ASSERT_NE(t, nullptr);
        if (side == 100) held = t;
        EXPECT_LE(r->SvgCacheBytes(), r->SvgCacheBudget()) << side;
    }
    const std::size_t made = r->SvgRasterisedCount();
    r->BeginFrame();
    r->LoadSvg(kSquare, 109, 109, "square", Renderer::SvgFit::Stretch);
    EXPECT_EQ(r->SvgRasterisedCount(), made) << "the newest is still cached";
    r->LoadSvg(kSquare, 100, 100, "square", Renderer::SvgFit::Stretch);
    EXPECT_EQ(r->SvgRasterisedCount(), made + 1) << "the oldest was evicted";
    // A texture its holder kept through the eviction still draws.
    ASSERT_TRUE(held && held->Valid());
    r->DrawTexture(*held, 32, 32, 64, 64);
    std::uint8_t red = 0, green = 0, blue = 0;
    ASSERT_TRUE(r->ReadPixel(10, 32, red, green, blue));
    EXPECT_EQ(red, 255);

    // Within one frame nothing in use is evicted, even far over the bound.
    r->BeginFrame();
    for (int side = 200; side < 206; ++side)
        r->LoadSvg(kSquare, side, side, "square", Renderer::SvgFit::Stretch);
    EXPECT_GT(r->SvgCacheBytes(), r->SvgCacheBudget());
    const std::size_t before = r->SvgRasterisedCount();
    for (int side = 200; side < 206; ++side)
        r->LoadSvg(kSquare, side, side, "square", Renderer::SvgFit::Stretch);
    EXPECT_EQ(r->SvgRasterisedCount(), before);
    r->BeginFrame();
    r->LoadSvg(kSquare, 8, 8, "square", Renderer::SvgFit::Stretch);
    EXPECT_LE(r->SvgCacheBytes(), r->SvgCacheBudget()) << "the next frame brings it back under";
}

TEST(SpriteCacheTest, StretchFillsTheExactBoxAsTheAspectFitDrawnStretchedWould) {
    struct Case {
        const char* name;
        int w, h;
    };
    for (const Case c : {Case{"wider", 40, 30}, Case{"taller", 30, 40}, Case{"square", 32, 32}}) {
        SCOPED_TRACE(c.name);
        auto a = Renderer::CreateOffscreen(64, 64);
        auto b = Renderer::CreateOffscreen(64, 64);
        ASSERT_TRUE(a && b);
        auto fitted = a->LoadSvg(kSquare, c.w, c.h);
        auto exact = b->LoadSvg(kSquare, c.w, c.h, "square", Renderer::SvgFit::Stretch);
        ASSERT_TRUE(fitted && exact);
        EXPECT_EQ(exact->Width(), c.w);
        EXPECT_EQ(exact->Height(), c.h);
        EXPECT_TRUE(exact->Opaque());
        a->Clear({0, 0, 0, 1});
        b->Clear({0, 0, 0, 1});
        a->DrawTexture(*fitted, 32, 32, float(c.w), float(c.h));
        b->DrawTexture(*exact, 32, 32, float(c.w), float(c.h));
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t r1, g1, b1, r2, g2, b2;
                ASSERT_TRUE(a->ReadPixel(x, y, r1, g1, b1) && b->ReadPixel(x, y, r2, g2, b2));
                if (r1 != r2 || g1 != g2 || b1 != b2) ++differing;
            }
        // Nearest-pixel stretching either way; at most the column or row where red meets green moves.
        EXPECT_LE(differing, 2 * std::max(c.w, c.h)) << "colours and channel order unchanged";
    }
}

// Full-bleed art rasterised off its own pixel grid (a zoom step) comes out with a partly covered rim;
// it must still count as opaque, or a screen-sized tile is blended on every draw.
TEST(SpriteCacheTest, FullBleedArtAtAnOffGridSizeStaysOpaque) {
    std::ifstream in(std::string(QUILLABY_SOURCE_DIR) + "/assets/sprites/field/background.svg");
    const std::string tile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(tile.empty());
    const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                               R"(<rect width="10" height="10" fill="#3366cc"/></svg>)";
    const std::string disc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                             R"(<circle cx="5" cy="5" r="5" fill="#ffffff"/></svg>)";
    struct Case {
        const char* name;
        const std::string& svg;
        int w, h;
        bool opaque;
    };
    const Case cases[] = {
        {"the background tile at a zoom step", tile, 553, 981, true},
        {"the background tile at its own size", tile, 540, 960, true},
        {"a square at an odd size", square, 103, 197, true},
        {"a disc: its corners are clear", disc, 200, 200, false},
    };
    auto r = Renderer::CreateOffscreen(64, 64);
    ASSERT_NE(r, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = r->LoadSvg(c.svg, c.w, c.h, c.name, Renderer::SvgFit::Stretch);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Opaque(), c.opaque);
    }
}

class ZoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EngineConfig config;
        config.headless = true;
        config.render = true;
        config.width = 90;
        config.height = 160;
        engine = std::make_unique<Engine>(config);
        std::string error;
        ASSERT_TRUE(engine->Init(error)) << error;
        GameObject* camObj = engine->GetScene().CreateObject("Camera");
        camera = camObj->AddComponent<Camera>();
        camera->MakeMain();
        camera->orthographicSize = 8;
        camera->backgroundColor = {0, 0, 1, 1};
        tile = engine->GetScene().CreateObject("Tile");
        tile->AddComponent<SpriteRenderer>()->sprite = MakeSprite("tile", kSquare, 9, 16);
        label = engine->GetScene().CreateObject("Label")->AddComponent<TextMesh>();
        label->text = "42";
        label->characterSize = 3; // 30 px: on the coarse ladder
        engine->Step(0);
    }
    std::size_t Made() { return engine->GetRenderer()->SvgRasterisedCount(); }
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
    GameObject* tile = nullptr;
    TextMesh* label = nullptr;
};

// A sprite that grows or spins by itself (a blast, a pickup turning on its axis) is scaled from what
// exists while its size changes, and rasterised at its exact size once it settles.
TEST_F(ZoomTest, ASpriteChangingSizeIsScaledUntilItSettles) {
    engine->RenderFrame();
    const std::size_t first = Made();
    for (int i = 0; i <= 20; ++i) {
        tile->SetLocalScale({1.0f - 0.3f * float(i) / 20.0f, 1, 1}); // turning: narrower each frame
        engine->RenderFrame();
    }
    EXPECT_EQ(Made(), first);
    engine->RenderFrame();
    EXPECT_EQ(Made(), first + 1) << "settled: its exact size";
    engine->RenderFrame();
    EXPECT_EQ(Made(), first + 1);
}

// A display faster than the game's step draws each step more than once (twice at 120 Hz, two or
// three times at 144): a size that changes from one step to the next is still changing on the
// step's repeated frames, and settles only at a later step with the same size.
struct FramesPerStep {
    const char* name;
    int frames;
};
void PrintTo(const FramesPerStep& c, std::ostream* os) { *os << c.name; }

class ZoomStepTest : public ZoomTest, public ::testing::WithParamInterface<FramesPerStep> {};

TEST_P(ZoomStepTest, ASpriteChangingEveryStepIsScaledOnEveryFrameOfTheStep) {
    Renderer& r = *engine->GetRenderer();
    WorldRenderer world;
    std::uint64_t step = 0;
    auto drawStep = [&] {
        ++step;
        for (int f = 0; f < GetParam().frames; ++f) {
            r.BeginFrame(step);
            world.Draw(r);
        }
    };
    drawStep();
    const std::size_t first = Made();
    for (int i = 0; i <= 20; ++i) {
        tile->SetLocalScale({1.0f - 0.3f * float(i) / 20.0f, 1, 1});
        drawStep();
    }
    EXPECT_EQ(Made(), first) << "scaled while it changes, on every frame of each step";
    drawStep();
    EXPECT_EQ(Made(), first + 1) << "settled: its exact size";
    drawStep();
    EXPECT_EQ(Made(), first + 1);
}

INSTANTIATE_TEST_SUITE_P(, ZoomStepTest,
                         ::testing::Values(FramesPerStep{"OneFrameAStep", 1},
                                           FramesPerStep{"TwoFramesAStep", 2},
                                           FramesPerStep{"ThreeFramesAStep", 3}),
                         CaseName());

// The camera's colour is not painted under a tile that covers the area, but wherever the tiles
// leave a gap it must show, not what the last frame drew there.
TEST_F(ZoomTest, CameraColourShowsWhereverTheTilesLeaveAGap) {
    struct Case {
        const char* name;
        Vec3 at;
        bool bottomCovered;
    };
    for (const Case c : {Case{"covering", {0, 0, 0}, true}, Case{"moved up half a screen", {0, 8, 0}, false},
                         Case{"back", {0, 0, 0}, true}, Case{"a pixel too high", {0, 0.15f, 0}, false}}) {
        SCOPED_TRACE(c.name);
        tile->SetPosition(c.at);
        engine->RenderFrame();
        std::uint8_t red = 0, green = 0, blue = 0;
        ASSERT_TRUE(engine->GetRenderer()->ReadPixel(60, 159, red, green, blue));
        if (c.bottomCovered)
            EXPECT_EQ(green, 255) << "the tile's right half";
        else
            EXPECT_TRUE(red == 0 && green == 0 && blue == 255)
                << int(red) << "," << int(green) << "," << int(blue);
    }
}

// A sprite wholly under a later opaque one is not drawn (between runs the background's spare tiles
// lie exactly under the run's own); one that could show anywhere still is.
TEST_F(ZoomTest, ASpriteWhollyUnderAnOpaqueOneIsNotDrawn) {
    const std::string kBlue = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                              R"(<rect width="10" height="10" fill="#0000ff"/></svg>)";
    GameObject* under = engine->GetScene().CreateObject("Under");
    auto* sr = under->AddComponent<SpriteRenderer>();
    sr->sprite = MakeSprite("under", kBlue, 9, 16);
    sr->sortingOrder = -1;
    auto* top = tile->GetComponent<SpriteRenderer>();
    label->enabled = false;
    struct Case {
        const char* name;
        Vec3 at;
        Vec3 scale;
        float rotation;
        float tileAlpha;
        bool drawn;
        bool zooming = false; // the recorded frame scales both
    };
    const Case cases[] = {
        {"the same box", {0, 0, 0}, {1, 1, 1}, 0, 1, false},
        {"smaller, inside", {0, 0, 0}, {0.5f, 0.5f, 1}, 0, 1, false},
        {"turned, inside", {0, 0, 0}, {0.3f, 0.3f, 1}, 30, 1, false},
        {"a pixel out", {0.1f, 0, 0}, {1, 1, 1}, 0, 1, true},
        {"turned, reaching out", {0, 0, 0}, {1, 0.5f, 1}, 30, 1, true},
        {"under a translucent tile", {0, 0, 0}, {1, 1, 1}, 0, 0.5f, true},
        // A spare tile's place is summed differently from the tile over it.
        {"zooming, the same box but for float noise", {0, 2e-5f, 0}, {1, 1, 1}, 0, 1, false, true},
        {"zooming, a pixel out", {0, 0.1f, 0}, {1, 1, 1}, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        under->SetPosition(c.at);
        under->SetLocalScale(c.scale);
        under->SetRotation(c.rotation);
        top->color.a = c.tileAlpha;
        engine->RenderFrame(); // settle sizes
        if (c.zooming) camera->orthographicSize = 7.3f;
        std::vector<DrawOp> ops;
        engine->GetRenderer()->Record(&ops);
        engine->RenderFrame();
        engine->GetRenderer()->Record(nullptr);
        camera->orthographicSize = 8;
        engine->RenderFrame();
        const auto copies = std::count_if(ops.begin(), ops.end(),
                                          [](const DrawOp& op) { return op.kind == DrawOp::Kind::Copy; });
        EXPECT_EQ(copies, c.drawn ? 2 : 1);
        if (c.zooming) {
            EXPECT_TRUE(std::all_of(ops.begin(), ops.end(), [](const DrawOp& op) {
                return op.kind != DrawOp::Kind::Copy || !op.exact;
            })) << "scaled copies";
        }
    }
}

TEST_F(ZoomTest, FirstFrameIsAtRestAndAZoomScalesWhatExists) {
    engine->RenderFrame();
    const std::size_t first = Made(), texts = engine->GetRenderer()->CachedTextCount();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(texts, 1u);
    engine->RenderFrame();
    EXPECT_EQ(Made(), first) << "the second frame reuses the first frame's texture";

    // A game-over style pulse: in by a third, out again, many steps.
    for (int i = 0; i < 40; ++i) {
        camera->orthographicSize = 8.0f - 2.4f * float(i < 20 ? i : 40 - i) / 20.0f;
        engine->RenderFrame();
    }
    EXPECT_EQ(Made(), first) << "zooming scales the texture it has";
    EXPECT_EQ(engine->GetRenderer()->CachedTextCount(), texts) << "and the text it has";
    // Twice the size is beyond what scaling may stretch: a few new sizes on the way, where the
    // ladder (9 % apart) would have made eight, and every frame's exact size forty.
    for (int i = 0; i <= 40; ++i) {
        camera->orthographicSize = 8.0f - 4.0f * float(i) / 40.0f;
        engine->RenderFrame();
    }
    EXPECT_LE(Made(), first + 2);
    EXPECT_LE(engine->GetRenderer()->CachedTextCount(), texts + 2);
    const std::size_t beforeRest = Made();
    camera->orthographicSize = 6;
    engine->RenderFrame(); // the last zoom step
    for (int i = 1; i < WorldRenderer::kSettleFrames; ++i) engine->RenderFrame();
    EXPECT_EQ(Made(), beforeRest) << "a scale held for a frame or two is still a zoom";
    engine->RenderFrame(); // at rest: the exact size once
    engine->RenderFrame();
    EXPECT_EQ(Made(), beforeRest + 1);
}

} // namespace
