// The draw API: copies, tints, rotation, fills, clips.
#include "support/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace render_test;

namespace {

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

} // namespace
