/*
 * Draws small pictures, shapes and text into a renderer and reads pixels back to compare them with
 * colours worked out by hand. The fixtures give each test a fresh renderer cleared to a known
 * colour, so a pixel that was not drawn on can be told from one that was, and PixelNear does most
 * of the comparing. What pixels cannot show, such as cache reuse, cropping or unscaled copies, is
 * checked through texture pointers, counters and recorded draw operations. Failure tests set up a
 * LogCapture before the bad call and count the error lines it gathers.
 */
#include "platform/render/Renderer.h"

#include "platform/engine/Log.h"
#include "platform/render/FontCache.h"
#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eng;

namespace {

// Plain ints, so that subtracting two channels can go below zero instead of wrapping as bytes
// would.
struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Wraps shapes in a square 10 x 10 picture. The square shape matters: where a load keeps the
// aspect, the texture comes out square whatever box is asked for.
std::string Svg(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)" + body +
           "</svg>";
}
const std::string kRedSquare = Svg(R"(<rect width="10" height="10" fill="#ff0000"/>)");
const std::string kWhiteSquare = Svg(R"(<rect width="10" height="10" fill="#ffffff"/>)");
// The halves meet at x = 5 of 10, so however wide it is drawn the seam lies on the middle column.
// The next picture has its seam on the middle row.
const std::string kRedLeftGreenRight =
    Svg(R"(<rect width="5" height="10" fill="#ff0000"/><rect x="5" width="5" height="10" fill="#00ff00"/>)");
const std::string kRedTopGreenBottom =
    Svg(R"(<rect width="10" height="5" fill="#ff0000"/><rect y="5" width="10" height="5" fill="#00ff00"/>)");

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};
// Distinct channels, so a swapped channel order shows.
constexpr Color kClear{0.2f, 0.4f, 0.6f, 1};
// kClear in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153.
constexpr Rgb kClearRgb{51, 102, 153};

::testing::AssertionResult PixelNear(Renderer& renderer, int x, int y, Rgb want, int tolerance = 2) {
    std::uint8_t r = 0, g = 0, b = 0;
    // A point outside the target is reported as a failure of its own, not compared as black.
    if (!renderer.ReadPixel(x, y, r, g, b))
        return ::testing::AssertionFailure() << "cannot read pixel (" << x << ", " << y << ")";
    const Rgb got{r, g, b};
    // Channels are judged one by one, and a difference equal to the tolerance still passes. With
    // the default of 2, a wanted 255 accepts 253.
    if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
        std::abs(got.b - want.b) > tolerance)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
    return ::testing::AssertionSuccess();
}

// Collects error lines for the life of the test.
struct LogCapture {
    // Lines of other levels are left out, so a warning does not upset the tests that count errors.
    std::vector<std::string> errors;
    LogCapture() {
        // The listener keeps `this`, so the object must not be copied or moved while it is
        // installed.
        Log::SetListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
    }
    // Takes the listener off before `errors` is destroyed; a later log line would otherwise write
    // into a dead vector.
    ~LogCapture() { Log::SetListener({}); }
};

// A folder made at once, since SavePng is given paths inside it. It is named by process id and
// running test, so it can be built just inside a test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("quillaby-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    // Errors go into `ec` instead of being thrown, as a destructor must not throw.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

class RendererTest : public ::testing::Test {
  protected:
    static constexpr int kW = 64, kH = 96;
    // A fatal failure here keeps the test body from running, so tests may use `renderer` without
    // checking it.
    void SetUp() override {
        renderer = Renderer::CreateOffscreen(kW, kH);
        ASSERT_NE(renderer, nullptr);
        renderer->Clear(kClear);
    }
    // The check inside does not stop the test, so a null texture can come back: callers assert on
    // it before using it. LoadSvg keeps the picture's aspect here, so w and h are a box to fit
    // into and not a promised size.
    std::shared_ptr<Texture> Load(const std::string& svg, int w = 32, int h = 32) {
        auto texture = renderer->LoadSvg(svg, w, h);
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    // A member, so it outlives the textures held in a test's local variables unless the test
    // resets it first.
    std::unique_ptr<Renderer> renderer;
};

// ---- offscreen target ----

TEST_F(RendererTest, OffscreenClearsWholeTargetEvenWhenClipped) {
    EXPECT_EQ(renderer->Width(), kW);
    EXPECT_EQ(renderer->Height(), kH);
    EXPECT_TRUE(renderer->Offscreen());
    for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {kW / 2, kH / 2}})
        EXPECT_TRUE(PixelNear(*renderer, x, y, kClearRgb, 1));

    // The clip covers just the top-left 8 x 8 pixels, yet the far corner must turn green: Clear
    // does not heed the clip.
    renderer->SetClip(0, 0, 8, 8);
    renderer->Clear({0, 1, 0, 1});
    EXPECT_TRUE(PixelNear(*renderer, kW - 1, kH - 1, kGreen, 0));

    std::uint8_t r, g, b;
    // Columns run from 0 to 63, so kW is the first one outside. A read outside the target returns
    // false.
    EXPECT_FALSE(renderer->ReadPixel(kW, 0, r, g, b));
    EXPECT_FALSE(renderer->ReadPixel(0, -1, r, g, b));
}

TEST(RendererCreateTest, RefusesSizesOutsideTheRange) {
    LogCapture log;
    EXPECT_EQ(Renderer::CreateOffscreen(0, 10), nullptr);
    EXPECT_EQ(Renderer::CreateOffscreen(10, -1), nullptr);
    EXPECT_EQ(log.errors.size(), 2u);
    // Renderers count their library start-ups: a second one and its end leave the first working.
    auto first = Renderer::CreateOffscreen(4, 4);
    ASSERT_NE(first, nullptr);
    // A second renderer is made and destroyed at once. If its end shut SDL down for everyone, the
    // clear and the SVG load on `first` below would fail.
    Renderer::CreateOffscreen(4, 4).reset();
    first->Clear({1, 0, 0, 1});
    EXPECT_TRUE(PixelNear(*first, 1, 1, kRed, 0));
    EXPECT_NE(first->LoadSvg(kRedSquare, 4, 4), nullptr);
}

// ---- textures ----

TEST_F(RendererTest, SvgSquareDrawnCentredCoversOnlyItsRectangle) {
    auto red = Load(kRedSquare);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->Width(), 32);
    EXPECT_EQ(red->Height(), 32);
    // The position is the picture's centre, so a 32 x 32 draw at (32, 48) starts at (16, 32).
    renderer->DrawTexture(*red, 32, 48, 32, 32);
    EXPECT_TRUE(PixelNear(*renderer, 32, 48, kRed));
    EXPECT_TRUE(PixelNear(*renderer, 0, 0, kClearRgb));
    // Just inside and just outside each edge of [16, 48) x [32, 64).
    for (auto [x, y] : {std::pair{17, 48}, {46, 48}, {32, 33}, {32, 62}})
        EXPECT_TRUE(PixelNear(*renderer, x, y, kRed));
    // Each point is the second pixel beyond its edge, as those above are the second within. The
    // pixels right at the edge, which filtering may blend, are left unchecked.
    for (auto [x, y] : {std::pair{14, 48}, {49, 48}, {32, 30}, {32, 65}})
        EXPECT_TRUE(PixelNear(*renderer, x, y, kClearRgb));
}

TEST_F(RendererTest, SvgCacheGivesTheSameTextureForTheSameSourceAndSize) {
    auto a = Load(kRedSquare, 20, 20);
    auto again = Load(kRedSquare, 20, 20);
    auto bigger = Load(kRedSquare, 40, 40);
    auto other = Load(kWhiteSquare, 20, 20);
    auto wide = Load(kRedSquare, 40, 30);
    // These compare the pointers: the same texture object must come back, not merely an equal one.
    EXPECT_EQ(a, again);
    EXPECT_NE(a, bigger);
    EXPECT_NE(a, other);
    EXPECT_NE(bigger, wide);
    ASSERT_TRUE(bigger && wide);
    EXPECT_EQ(bigger->Width(), 40);
    EXPECT_EQ(bigger->Height(), 40);
    // The square keeps its shape inside a wider box.
    EXPECT_EQ(wide->Width(), 30);
    // The 10 x 10 source grows by the smaller of 40 / 10 and 30 / 10, which is 3, giving 30 x 30.
    EXPECT_EQ(wide->Height(), 30);
}

TEST_F(RendererTest, BadSvgInputGivesNullAndOneErrorEach) {
    LogCapture log;
    EXPECT_EQ(renderer->LoadSvg("this is not svg", 16, 16, "sprite 'leaf'"), nullptr);
    // The same bad source again: still null, but no second error line.
    EXPECT_EQ(renderer->LoadSvg("this is not svg", 16, 16, "sprite 'leaf'"), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedSquare, 0, 16), nullptr);
    EXPECT_EQ(renderer->LoadSvgFile("/nonexistent/leaf.svg", 16, 16), nullptr);
    EXPECT_EQ(renderer->LoadPng("/nonexistent/leaf.png"), nullptr);
    // Five calls, four lines, in call order: the repeated source adds none, and index 1 belongs to
    // the zero width.
    ASSERT_EQ(log.errors.size(), 4u);
    EXPECT_NE(log.errors[0].find("sprite 'leaf'"), std::string::npos) << log.errors[0];
    EXPECT_NE(log.errors[2].find("/nonexistent/leaf.svg"), std::string::npos) << log.errors[2];
    EXPECT_NE(log.errors[3].find("/nonexistent/leaf.png"), std::string::npos) << log.errors[3];
}

// A first frame notes its pictures and has them made together: nothing is made while noting, each
// distinct picture once afterwards, drawn as if loaded one by one; a bad size is reported once.
TEST_F(RendererTest, GatheredPicturesAreMadeTogetherAndDrawnAsLoadedOnes) {
    LogCapture log;
    // From here until MakeGatheredSvgs, LoadSvg notes the request and returns null, so null does
    // not mean failure in between.
    renderer->GatherSvgs();
    EXPECT_EQ(renderer->LoadSvg(kRedLeftGreenRight, 32, 32, "halves", Renderer::SvgFit::Stretch), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedLeftGreenRight, 32, 32, "halves", Renderer::SvgFit::Stretch), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedTopGreenBottom, 20, 40, "stacked"), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedSquare, 0, 16, "sprite 'flat'"), nullptr);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 0u);
    ASSERT_EQ(log.errors.size(), 1u) << "a bad size is told at once";
    EXPECT_NE(log.errors[0].find("sprite 'flat'"), std::string::npos) << log.errors[0];

    // Four requests come down to two pictures: the repeated "halves" counts once, and the zero
    // width was refused when asked for.
    EXPECT_EQ(renderer->MakeGatheredSvgs(), 2u);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 2u);

    auto halves = renderer->LoadSvg(kRedLeftGreenRight, 32, 32, "halves", Renderer::SvgFit::Stretch);
    auto stacked = renderer->LoadSvg(kRedTopGreenBottom, 20, 40, "stacked");
    EXPECT_EQ(renderer->LoadSvg(kRedSquare, 0, 16, "sprite 'flat'"), nullptr);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 2u) << "all cached";
    EXPECT_EQ(log.errors.size(), 1u) << "the failure remembered";
    ASSERT_TRUE(halves && stacked);
    EXPECT_EQ(stacked->Width(), 20) << "the aspect kept, as LoadSvg would";
    // The 20 x 40 box lets the square source grow twofold, so the height stops at 20.
    EXPECT_EQ(stacked->Height(), 20);
    renderer->DrawTexture(*halves, 16, 16, 32, 32);
    renderer->DrawTexture(*stacked, 48, 64, 20, 20);
    // "halves" spans columns 0 to 31 with its seam at 16. "stacked" is centred on (48, 64) and
    // spans rows 54 to 73 with its seam at 64, so row 57 is red and row 71 green.
    EXPECT_TRUE(PixelNear(*renderer, 4, 16, kRed, 0));
    EXPECT_TRUE(PixelNear(*renderer, 28, 16, kGreen, 0));
    EXPECT_TRUE(PixelNear(*renderer, 48, 57, kRed, 0));
    EXPECT_TRUE(PixelNear(*renderer, 48, 71, kGreen, 0));

    // Gathering is over: the next picture is made at once.
    EXPECT_NE(renderer->LoadSvg(kRedSquare, 8, 8), nullptr);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 3u);

    // A renderer that goes while gathering stops its helpers and frees what they made.
    auto other = Renderer::CreateOffscreen(8, 8);
    ASSERT_NE(other, nullptr);
    other->GatherSvgs();
    // Ten different sizes give ten separate requests still outstanding when the renderer is
    // destroyed. There is nothing to compare here: a crash, a hang or a sanitizer report is what
    // would fail.
    for (int side = 100; side < 110; ++side) other->LoadSvg(kRedSquare, side, side);
    other.reset();
}

TEST_F(RendererTest, TextureKeptPastItsRendererBecomesInert) {
    auto red = Load(kRedSquare);
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->Valid());
    // Reverses the usual order: the renderer goes first while the test still holds the texture.
    renderer.reset();
    EXPECT_FALSE(red->Valid());
    EXPECT_EQ(red->SdlTexture(), nullptr);
    red.reset(); // must not free what SDL freed with the renderer (ASan checks)
}

// The drawn picture is white, so its tinted colour is the tint itself, and `expected` is tint *
// alpha + clear * (1 - alpha) in bytes.
struct TintCase {
    const char* name;
    Color clear;
    Color tint;
    Rgb expected;
};

// Worked for half red over blue: red is 255 * 0.5 = 127.5 and blue keeps the other half, 127.5.
// Whichever way these round, the tolerance of 3 covers it.
TEST_F(RendererTest, TintMultipliesAndAlphaBlendsOverTheTarget) {
    auto white = Load(kWhiteSquare);
    ASSERT_TRUE(white);
    const TintCase cases[] = {
        {"opaque blue", {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 255}},
        {"opaque grey", {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {128, 128, 128}},
        {"half white over black", {0, 0, 0, 1}, {1, 1, 1, 0.5f}, {128, 128, 128}},
        {"half red over blue", {0, 0, 1, 1}, {1, 0, 0, 0.5f}, {128, 0, 127}},
        {"transparent", {0, 1, 0, 1}, {1, 0, 0, 0}, {0, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->Clear(c.clear);
        // Drawn at 64 x 96 about the centre, it covers the whole target, so the point by the
        // corner must match the middle.
        renderer->DrawTexture(*white, 32, 48, 64, 96, 0, c.tint);
        EXPECT_TRUE(PixelNear(*renderer, 32, 48, c.expected, 3));
        EXPECT_TRUE(PixelNear(*renderer, 1, 1, c.expected, 3));
    }
}

TEST_F(RendererTest, RotationTurnsAboutTheCentreAndNegativeSizeMirrors) {
    // The square source fits this box as a 16 x 16 texture; the 16 x 48 bar comes from the size
    // given to DrawTexture.
    auto white = Load(kWhiteSquare, 16, 48);
    auto split = Load(kRedLeftGreenRight, 64, 96);
    ASSERT_TRUE(white && split);

    renderer->Clear({0, 0, 0, 1});
    // A quarter turn makes the upright bar lie flat, spanning columns 8 to 55 and rows 40 to 55.
    // Columns 12 and 52 are then white, while row 68, which the unturned bar would reach, stays
    // black.
    renderer->DrawTexture(*white, 32, 48, 16, 48, 90);
    EXPECT_TRUE(PixelNear(*renderer, 32 + 20, 48, {255, 255, 255}));
    EXPECT_TRUE(PixelNear(*renderer, 32 - 20, 48, {255, 255, 255}));
    EXPECT_TRUE(PixelNear(*renderer, 32, 48 + 20, kBlack));

    // No clear is needed first, since this draw covers the whole target. The negative width swaps
    // left and right, so green shows on the left.
    renderer->DrawTexture(*split, 32, 48, -64, 96);
    EXPECT_TRUE(PixelNear(*renderer, 8, 48, kGreen));
    EXPECT_TRUE(PixelNear(*renderer, 56, 48, kRed));
}

// The points lie a few pixels off the cut, so rounding there does not matter. `fraction` may lie
// outside 0 to 1, as one case does on purpose.
struct FillCase {
    const char* name;
    bool horizontal;
    float fraction;
    std::vector<std::pair<int, int>> shown;  // keep the colour of the unsquashed picture there
    std::vector<std::pair<int, int>> hidden; // still the clear colour
};

// Horizontal fills grow from the left edge, vertical ones from the bottom. At 0.75 across, 48 of
// 64 columns show, so 45 is drawn and 50 is not. At 0.25 up, 24 of 96 rows show, from row 72 down,
// so 74 is drawn and 69 is not.
TEST_F(RendererTest, FillDrawsOnlyTheLeadingPartWithoutSquashing) {
    // A 64x96 picture covering the target: red then green, across for horizontal, down for vertical.
    auto across = Load(kRedLeftGreenRight, 64, 96);
    auto down = Load(kRedTopGreenBottom, 64, 96);
    ASSERT_TRUE(across && down);
    const FillCase cases[] = {
        {"half across", true, 0.5f, {{2, 48}, {29, 10}, {29, 90}}, {{34, 48}, {61, 48}}},
        {"three quarters across", true, 0.75f, {{10, 48}, {40, 48}, {45, 90}}, {{50, 48}, {62, 10}}},
        {"half up from the bottom", false, 0.5f, {{32, 50}, {32, 94}, {2, 60}}, {{32, 45}, {32, 2}}},
        {"quarter up", false, 0.25f, {{32, 74}, {60, 94}}, {{32, 69}, {32, 30}}},
        {"empty", true, 0.0f, {}, {{1, 48}, {32, 48}, {62, 48}}},
        {"over full clamps", false, 3.0f, {{32, 2}, {32, 94}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& texture = c.horizontal ? *across : *down;
        renderer->Clear(kClear);
        renderer->DrawTextureFill(texture, 32, 48, 64, 96, c.fraction, c.horizontal);
        for (auto [x, y] : c.shown) {
            // The colour is judged by the seam of the full picture. With half across, column 29
            // must be red; had the picture been squashed into 32 columns, its seam would sit at 16
            // and column 29 would be green.
            const bool first = c.horizontal ? x < 32 : y < 48;
            EXPECT_TRUE(PixelNear(*renderer, x, y, first ? kRed : kGreen));
        }
        for (auto [x, y] : c.hidden) EXPECT_TRUE(PixelNear(*renderer, x, y, kClearRgb));
    }
}

// A scaled copy reaching past the target's edge is handed to SDL cropped to the target (SDL would
// otherwise scale the whole of it into a temporary surface first); what shows must not move.
TEST_F(RendererTest, ScaledCopyPastTheEdgeShowsTheSamePartOfThePicture) {
    // Scaled by about a quarter, as a zoom scales: the crop's rounding to whole texels stays under a
    // pixel.
    auto texture = Load(kRedLeftGreenRight, 160, 96);
    ASSERT_TRUE(texture);
    struct Case {
        const char* name;
        float cx, cy, w, h;
        // Equal to `cx` in each case, because the seam lies in the middle of the picture.
        int redUpTo; // target columns left of this are red, from it on green (±1 at the seam)
    };
    // 200 px wide: red on its left 100 px, green on the right 100 px.
    const Case cases[] = {
        {"off the left", 20, 48, 200, 120, 20},
        {"off the right", 50, 48, 200, 120, 50},
        {"off every side", 31, 48, 200, 300, 31},
        {"wholly inside", 32, 48, 60, 60, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->Clear(kClear);
        std::vector<DrawOp> ops;
        // Recording writes into this local vector, so it is switched off again before the vector
        // goes out of scope.
        renderer->Record(&ops);
        renderer->DrawTexture(*texture, c.cx, c.cy, c.w, c.h);
        renderer->Record(nullptr);
        ASSERT_EQ(ops.size(), 1u);
        // The recorded rectangle must lie within the target. "off the left" asks for columns -80
        // to 120, so what is handed on has to be cut to 0 to 64.
        EXPECT_GE(ops[0].x, 0.0f);
        EXPECT_GE(ops[0].y, 0.0f);
        EXPECT_LE(ops[0].x + ops[0].w, float(kW));
        EXPECT_LE(ops[0].y + ops[0].h, float(kH));
        // The rows that are visible. "off every side" would run from -102 to 198 and is limited to
        // 0 and 96; "wholly inside" gives 18 and 78.
        const int top = std::max(0, int(c.cy - c.h / 2)), bottom = std::min(kH, int(c.cy + c.h / 2));
        for (int y : {top + 1, (top + bottom) / 2, bottom - 2})
            for (int x = 0; x < kW; ++x) {
                // Skips columns the picture does not reach (0, 1, 62 and 63 for "wholly inside")
                // and the three around the seam, where the two colours may blend.
                if (x < int(c.cx - c.w / 2) || x >= int(c.cx + c.w / 2) || std::abs(x - c.redUpTo) <= 1)
                    continue;
                // A fatal check, so a shifted picture stops at its first wrong column instead of
                // reporting one failure for each.
                ASSERT_TRUE(PixelNear(*renderer, x, y, x < c.redUpTo ? kRed : kGreen)) << "column " << x;
            }
    }
    // Wholly off the target, or wholly transparent (a faded-out label): nothing is drawn at all.
    std::vector<DrawOp> ops;
    renderer->Record(&ops);
    // Spans columns -275 to -125, all left of the target.
    renderer->DrawTexture(*texture, -200, 48, 150, 80);
    renderer->DrawTexture(*texture, 32, 48, 60, 60, 0, {1, 1, 1, 0});
    // An alpha of 0.001 is 0.255 in bytes, which comes to 0, so it has to be treated as fully
    // transparent too.
    renderer->DrawTexture(*texture, 32, 48, 60, 60, 0, {1, 1, 1, 0.001f});
    renderer->Record(nullptr);
    EXPECT_TRUE(ops.empty());
}

TEST_F(RendererTest, ClipLimitsDrawsUntilCleared) {
    renderer->SetClip(0, 0, 32, 48);
    // FillRect takes the top-left corner, unlike DrawTexture, which takes the centre. This one
    // asks for the whole target, so what stays clear was held back by the clip.
    renderer->FillRect(0, 0, 64, 96, {1, 0, 0, 1});
    EXPECT_TRUE(PixelNear(*renderer, 10, 10, kRed, 0));
    EXPECT_TRUE(PixelNear(*renderer, 31, 47, kRed, 0));
    EXPECT_TRUE(PixelNear(*renderer, 33, 10, kClearRgb, 0));
    EXPECT_TRUE(PixelNear(*renderer, 10, 49, kClearRgb, 0));

    renderer->SetClip(10, 10, 0, 0); // an empty clip shows nothing
    renderer->FillRect(0, 0, 64, 96, {0, 1, 0, 1});
    // Red is left from the first fill. Had the empty clip been taken as no clip, both points would
    // now be green.
    EXPECT_TRUE(PixelNear(*renderer, 10, 10, kRed, 0));
    EXPECT_TRUE(PixelNear(*renderer, 50, 80, kClearRgb, 0));

    renderer->ClearClip();
    // Half of each clear channel plus half of green: 51 / 2 = 25.5, 102 / 2 + 127.5 = 178.5 and
    // 153 / 2 = 76.5.
    renderer->FillRect(40, 60, 10, 10, {0, 1, 0, 0.5f});
    EXPECT_TRUE(PixelNear(*renderer, 45, 65, {26, 178, 77}, 3)); // half green over the clear colour
}

// ---- text ----

class RendererTextTest : public ::testing::Test {
  protected:
    static constexpr int kW = 240, kH = 64;
    void SetUp() override {
        renderer = Renderer::CreateOffscreen(kW, kH);
        ASSERT_NE(renderer, nullptr);
        // Fatal, since every test of this fixture needs real glyphs to draw or measure.
        ASSERT_TRUE(renderer->HasFont()) << "install fonts-dejavu-core";
        renderer->Clear({0, 0, 0, 1});
    }
    // The bounds start inside out, minimum at the far side and maximum at -1, so the first lit
    // pixel sets them all. They mean nothing while `count` is 0, so check that first.
    struct Lit {
        int count = 0, minX = kW, maxX = -1, minY = kH, maxY = -1;
        int maxG = 0, maxB = 0;
    };
    // Finds the box around the drawn glyphs on the black target.
    Lit Scan() {
        Lit lit;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint8_t r, g, b;
                renderer->ReadPixel(x, y, r, g, b);
                // A pixel counts as lit by its red channel alone, so the text must be drawn in a
                // colour with plenty of red. Faint glyph edges below 40 are passed over.
                if (r < 40) continue;
                ++lit.count;
                lit.minX = std::min(lit.minX, x);
                lit.maxX = std::max(lit.maxX, x);
                lit.minY = std::min(lit.minY, y);
                lit.maxY = std::max(lit.maxY, y);
                lit.maxG = std::max<int>(lit.maxG, g);
                lit.maxB = std::max<int>(lit.maxB, b);
            }
        return lit;
    }
    std::unique_ptr<Renderer> renderer;
};

TEST_F(RendererTextTest, DrawsInsideTheMeasuredBoxForEachAlignment) {
    const std::string text = "Score 1234";
    float w = 0, h = 0;
    renderer->MeasureText(text, 20, false, w, h);
    ASSERT_GT(w, 40);
    EXPECT_GT(h, 20);
    EXPECT_LT(h, 30);
    const float cx = 120, cy = 32;
    // The x given to DrawText is the left edge, the middle or the right edge of the text by
    // alignment; `left` is where the box then starts. The y is the vertical centre in all three.
    const struct {
        TextAlign align;
        float left;
    } cases[] = {{TextAlign::Left, cx}, {TextAlign::Center, cx - w / 2}, {TextAlign::Right, cx - w}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align));
        renderer->Clear({0, 0, 0, 1});
        renderer->DrawText(text, cx, cy, 20, {1, 0, 0, 1}, c.align, false);
        const Lit lit = Scan();
        ASSERT_GT(lit.count, 30);
        // One pixel of slack on each side allows for positions that are not whole pixels.
        EXPECT_GE(lit.minX, int(c.left) - 1);
        EXPECT_LE(lit.maxX, int(c.left + w) + 1);
        // Glyph ink fills most of the box across, not just a corner of it.
        EXPECT_GT(lit.maxX - lit.minX, int(w * 0.8f));
        EXPECT_GE(lit.minY, int(cy - h / 2) - 1);
        EXPECT_LE(lit.maxY, int(cy + h / 2) + 1);
        EXPECT_LT(lit.maxG, 10) << "tinted red";
        EXPECT_LT(lit.maxB, 10) << "tinted red";
    }
}

TEST_F(RendererTextTest, MeasureGrowsWithLengthSizeAndBold) {
    // `h` is written by several calls, but each of those measures one line at height 20, so the
    // comparisons below may use whichever came last.
    float shortW, longW, bigW, boldW, h, bigH;
    renderer->MeasureText("12", 20, false, shortW, h);
    renderer->MeasureText("12345", 20, false, longW, h);
    renderer->MeasureText("12345", 40, false, bigW, bigH);
    renderer->MeasureText("12345", 20, true, boldW, h);
    EXPECT_GT(longW, shortW * 2);
    // Glyph widths do not scale exactly with size, so twice the height is held to twice the width
    // give or take 15% of the smaller one.
    EXPECT_NEAR(bigW, longW * 2, longW * 0.15f);
    EXPECT_NEAR(bigH, h * 2, h * 0.15f);
    EXPECT_GT(boldW, longW);

    float emptyW, emptyH;
    // An empty text has no width but keeps the height of a line, so a layout does not collapse
    // when a label is blank.
    renderer->MeasureText("", 20, false, emptyW, emptyH);
    EXPECT_EQ(emptyW, 0);
    EXPECT_NEAR(emptyH, h, 1);
    float twoLinesW, twoLinesH;
    renderer->MeasureText("12\n12345", 20, false, twoLinesW, twoLinesH);
    // The width is that of the widest line, here "12345", and not of the two added together.
    EXPECT_NEAR(twoLinesW, longW, 1);
    EXPECT_GT(twoLinesH, h * 1.8f);
}

// A caption drawn at the same height frame after frame is rendered at its own size and copied
// unscaled; a label whose height changes every frame (a pulse) stays on a few cached sizes.
TEST_F(RendererTextTest, SettledTextIsCopiedUnscaledAndPulsingTextReusesAFewSizes) {
    // Draws one text with recording on and returns the last operation, or a default one when
    // nothing was drawn.
    auto draw = [&](const std::string& text, float height) {
        std::vector<DrawOp> ops;
        renderer->Record(&ops);
        renderer->DrawText(text, 120, 32, height, {1, 1, 1, 1});
        renderer->Record(nullptr);
        return ops.empty() ? DrawOp{} : ops.back();
    };
    for (float height : {37.3f, 41.0f, 52.6f}) {
        SCOPED_TRACE(height);
        // The first draw at a new height may be a scaled copy of a cached size. Once the same
        // height comes again the text counts as settled, so it is the second draw that must be
        // exact.
        draw("Best 12", height);
        const DrawOp settled = draw("Best 12", height);
        EXPECT_TRUE(settled.exact) << settled.texture->Width() << "x" << settled.texture->Height()
                                   << " drawn " << settled.w << "x" << settled.h;
        EXPECT_EQ(draw("Best 12", height).texture, settled.texture) << "and stays the same texture";
    }
    const std::size_t before = renderer->CachedTextCount();
    // The sine moves the height between 32 and 48 px over forty draws, with no two neighbours
    // alike, so the text does not settle.
    for (int i = 0; i < 40; ++i) draw("TAP", 40.0f + 8.0f * std::sin(float(i) * 0.4f));
    // The ladder's eight or nine sizes between 32 and 48 px, not one for every whole pixel.
    EXPECT_LE(renderer->CachedTextCount(), before + 10);

    // A page settling in moves its captions by a pixel or two: they take the rendering made ahead
    // at the resting size, scaled by no more than the ladder would.
    ASSERT_TRUE(renderer->PrepareText("GAME OVER", 60, true));
    // Taken after the text was made ahead, so any further entry would mean a draw made its own
    // rendering instead of using that one.
    const std::size_t prepared = renderer->CachedTextCount();
    for (float height : {59.0f, 61.2f, 58.6f, 60.0f}) {
        renderer->DrawText("GAME OVER", 120, 32, height, {1, 1, 1, 1}, TextAlign::Center, true);
        EXPECT_EQ(renderer->CachedTextCount(), prepared) << height;
    }
    // 52 against the prepared 60 is about 13% smaller, too far to borrow that rendering, so the
    // count goes up by one.
    renderer->DrawText("GAME OVER", 120, 32, 52, {1, 1, 1, 1}, TextAlign::Center, true);
    EXPECT_EQ(renderer->CachedTextCount(), prepared + 1) << "farther than half a ladder step: its own";
}

TEST_F(RendererTextTest, CacheStaysWithinItsBoundAndReusesEntries) {
    ASSERT_GT(renderer->TextCacheCapacity(), 0u);
    renderer->DrawText("Best 0", 120, 32, 16, {1, 1, 1, 1});
    renderer->DrawText("Best 0", 120, 32, 16, {0, 1, 0, 1});
    // The two draws differ in colour alone, which is applied as a tint when copying and is no part
    // of the cache key.
    EXPECT_EQ(renderer->CachedTextCount(), 1u) << "one white texture serves every colour";

    // Two thousand different strings overrun the cache. The count must then equal the capacity:
    // full, but not past it.
    for (int i = 0; i < 2000; ++i) renderer->DrawText(std::to_string(i), 120, 32, 16, {1, 1, 1, 1});
    EXPECT_EQ(renderer->CachedTextCount(), renderer->TextCacheCapacity());

    // An evicted string renders again.
    renderer->Clear({0, 0, 0, 1});
    renderer->DrawText("Best 0", 120, 32, 16, {1, 1, 1, 1});
    // The count alone would not show that the evicted text really appears again, so its pixels are
    // looked for.
    EXPECT_GT(Scan().count, 10);
    EXPECT_EQ(renderer->CachedTextCount(), renderer->TextCacheCapacity());
}

// Texts made ahead for a page not shown yet take the place of texts not drawn for ten seconds (the
// last run's scores), never of one drawn since.
TEST_F(RendererTextTest, PreparedTextTakesOnlyRoomFromTextsNotDrawnForAWhile) {
    const std::size_t full = renderer->TextCacheCapacity();
    // Fills the cache with distinct texts; each call returns true because it made something.
    for (std::size_t i = 0; i < full; ++i)
        ASSERT_TRUE(renderer->PrepareText(std::to_string(i), 16, false)) << i;
    ASSERT_EQ(renderer->CachedTextCount(), full);
    EXPECT_FALSE(renderer->PrepareText("LATER", 16, false)) << "every text is fresh";
    EXPECT_EQ(renderer->CachedTextCount(), full);

    // Texts age by frames begun, not by the clock, so these loops stand in for time passing
    // without any waiting.
    for (int frame = 0; frame < 60; ++frame) renderer->BeginFrame();
    EXPECT_FALSE(renderer->PrepareText("LATER", 16, false)) << "drawn a second ago";
    for (int frame = 0; frame <= 60; ++frame) renderer->BeginFrame(); // two seconds
    renderer->DrawText("0", 120, 32, 16, {1, 1, 1, 1});               // still on screen
    renderer->DrawText("0", 120, 32, 16, {1, 1, 1, 1}); // settled: its whole size, the one made ahead
    EXPECT_TRUE(renderer->PrepareText("LATER", 16, false));
    EXPECT_EQ(renderer->CachedTextCount(), full) << "one old text let go";
    // False can mean no room or nothing to make. Other old texts could still give way here, so it
    // means "0" is cached.
    EXPECT_FALSE(renderer->PrepareText("0", 16, false)) << "the text drawn since stays cached";
    // True means "1" had to be made again, so it was the one that gave way to "LATER".
    EXPECT_TRUE(renderer->PrepareText("1", 16, false)) << "the oldest went";
}

TEST_F(RendererTextTest, BadHeightsAndMissingFontFilesDrawNothing) {
    LogCapture log;
    // NaN needs a case of its own: it compares false with everything, so a plain test for zero or
    // less lets it through.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        renderer->DrawText("x", 120, 32, bad, {1, 1, 1, 1});
        // Start at 1, so that reading 0 afterwards shows MeasureText wrote both.
        float w = 1, h = 1;
        renderer->MeasureText("x", bad, false, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(Scan().count, 0);

    // A bad game font keeps the working one.
    EXPECT_FALSE(renderer->SetFontFiles("/nonexistent/Game.ttf", ""));
    // The capture has been on since the start of the test, so a count of one also shows that the
    // bad heights logged no error.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("/nonexistent/Game.ttf"), std::string::npos) << log.errors[0];
    renderer->DrawText("x", 120, 32, 30, {1, 1, 1, 1});
    EXPECT_GT(Scan().count, 0);
}

TEST(RendererFontCacheTest, WithoutAFontEveryTextIsEmptyAfterOneError) {
    LogCapture log;
    // Counts calls of the texture maker. With no font there is nothing to turn into a texture, so
    // it must stay 0.
    int made = 0;
    // Built directly, without a renderer, because both font paths have to be missing.
    FontCache fonts(
        [&](void*) {
            ++made;
            return std::shared_ptr<Texture>();
        },
        "/nonexistent/A.ttf", "/nonexistent/B.ttf", 8);
    EXPECT_FALSE(fonts.HasFont());
    for (int i = 0; i < 3; ++i) {
        // Alternates the bold flag, so both styles are asked for without a font.
        EXPECT_EQ(fonts.Get("hello", 16, i % 2 == 0, TextAlign::Center), nullptr);
        int w = 1, h = 1;
        fonts.Measure("hello", 16, false, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(fonts.CachedTextCount(), 0u);
    // One line for construction and six requests together, so a missing font does not flood the
    // log on each frame.
    EXPECT_EQ(log.errors.size(), 1u);
}

// ---- screenshots ----

TEST_F(RendererTest, SavePngWritesTheFrameAtItsSize) {
    TempDir dir;
    renderer->FillRect(0, 0, 10, 10, {1, 0, 0, 1});
    const std::string path = (dir.path / "shot.png").string();
    ASSERT_TRUE(renderer->SavePng(path));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    // The loader picks a pixel format to suit the file, so the picture is converted to a known one
    // before its channels are taken apart. The result is a new surface, and both have to be freed.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, kW);
    EXPECT_EQ(argb->h, kH);
    auto pixel = [&](int x, int y) {
        // The pitch is in bytes and may include padding, so it gives the row start instead of the
        // width. With a pitch of 256, pixel (2, 2) is element 2 * 256 / 4 + 2 = 130.
        const Uint32 p = static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x];
        return Rgb{int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    };
    const Rgb corner = pixel(2, 2), rest = pixel(40, 80);
    EXPECT_EQ(corner.r, 255);
    // Both must be 0 for the sum to be 0, so a swapped channel order would show here.
    EXPECT_EQ(corner.g + corner.b, 0);
    EXPECT_NEAR(rest.r, kClearRgb.r, 1);
    EXPECT_NEAR(rest.g, kClearRgb.g, 1);
    EXPECT_NEAR(rest.b, kClearRgb.b, 1);
    SDL_FreeSurface(argb);

    // Set up after the good save, so that the one error counted belongs to the save below.
    LogCapture log;
    const std::string bad = (dir.path / "missing-folder" / "shot.png").string();
    // Missing parent folders are not made: the save fails and its error line names the path.
    EXPECT_FALSE(renderer->SavePng(bad));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(bad), std::string::npos) << log.errors[0];
}

// ---- window back end (SDL_VIDEODRIVER=dummy gives a window with a software framebuffer) ----

TEST(RendererWindowTest, WindowRendererDrawsAtTheWindowPixelSize) {
    auto window = Window::Create("Quillaby test", 80, 60);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PixelWidth(), 80);
    EXPECT_EQ(window->PixelHeight(), 60);
    EXPECT_NE(window->SdlWindow(), nullptr);
    {
        // The block around it ends the renderer before the window it draws into.
        auto renderer = Renderer::CreateForWindow(*window);
        ASSERT_NE(renderer, nullptr);
        EXPECT_FALSE(renderer->Offscreen());
        EXPECT_EQ(renderer->Width(), 80);
        EXPECT_EQ(renderer->Height(), 60);
        renderer->Clear(kClear);
        auto red = renderer->LoadSvg(kRedSquare, 20, 20);
        ASSERT_TRUE(red);
        renderer->DrawTexture(*red, 40, 30, 20, 20);
        // Pixels are read before Present, because SDL does not promise what the back buffer holds
        // after it.
        EXPECT_TRUE(PixelNear(*renderer, 40, 30, kRed));
        EXPECT_TRUE(PixelNear(*renderer, 5, 5, kClearRgb));
        renderer->Present();
    }
    // A window with no width is refused with null, as an offscreen renderer is.
    EXPECT_EQ(Window::Create("bad", 0, 10), nullptr);
}

} // namespace
