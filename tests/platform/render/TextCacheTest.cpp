// Text: measuring, alignment, settled and pulsing sizes, the cache's bounds, fonts.
#include "support/RenderFixture.h"
#include "platform/render/FontCache.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace render_test;

namespace {

// ---- text ----

class RendererTextTest : public ::testing::Test {
  protected:
    static constexpr int kW = 240, kH = 64;
    void SetUp() override {
        renderer = Renderer::CreateOffscreen(kW, kH);
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->HasFont()) << "install fonts-dejavu-core";
        renderer->Clear({0, 0, 0, 1});
    }
    struct Lit {
        int count = 0, minX = kW, maxX = -1, minY = kH, maxY = -1;
        int maxG = 0, maxB = 0;
    };
    Lit Scan() {
        Lit lit;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint8_t r, g, b;
                renderer->ReadPixel(x, y, r, g, b);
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
    float shortW, longW, bigW, boldW, h, bigH;
    renderer->MeasureText("12", 20, false, shortW, h);
    renderer->MeasureText("12345", 20, false, longW, h);
    renderer->MeasureText("12345", 40, false, bigW, bigH);
    renderer->MeasureText("12345", 20, true, boldW, h);
    EXPECT_GT(longW, shortW * 2);
    EXPECT_NEAR(bigW, longW * 2, longW * 0.15f);
    EXPECT_NEAR(bigH, h * 2, h * 0.15f);
    EXPECT_GT(boldW, longW);

    float emptyW, emptyH;
    renderer->MeasureText("", 20, false, emptyW, emptyH);
    EXPECT_EQ(emptyW, 0);
    EXPECT_NEAR(emptyH, h, 1);
    float twoLinesW, twoLinesH;
    renderer->MeasureText("12\n12345", 20, false, twoLinesW, twoLinesH);
    EXPECT_NEAR(twoLinesW, longW, 1);
    EXPECT_GT(twoLinesH, h * 1.8f);
}

// A caption drawn at the same height frame after frame is rendered at its own size and copied
// unscaled; a label whose height changes every frame (a pulse) stays on a few cached sizes.
TEST_F(RendererTextTest, SettledTextIsCopiedUnscaledAndPulsingTextReusesAFewSizes) {
    auto draw = [&](const std::string& text, float height) {
        std::vector<DrawOp> ops;
        renderer->Record(&ops);
        renderer->DrawText(text, 120, 32, height, {1, 1, 1, 1});
        renderer->Record(nullptr);
        return ops.empty() ? DrawOp{} : ops.back();
    };
    for (float height : {37.3f, 41.0f, 52.6f}) {
        SCOPED_TRACE(height);
        draw("Best 12", height);
        const DrawOp settled = draw("Best 12", height);
        EXPECT_TRUE(settled.exact) << settled.texture->Width() << "x" << settled.texture->Height()
                                   << " drawn " << settled.w << "x" << settled.h;
        EXPECT_EQ(draw("Best 12", height).texture, settled.texture) << "and stays the same texture";
    }
    const std::size_t before = renderer->CachedTextCount();
    for (int i = 0; i < 40; ++i) draw("TAP", 40.0f + 8.0f * std::sin(float(i) * 0.4f));
    // The ladder's eight or nine sizes between 32 and 48 px, not one for every whole pixel.
    EXPECT_LE(renderer->CachedTextCount(), before + 10);

    // A page settling in moves its captions by a pixel or two: they take the rendering made ahead
    // at the resting size, scaled by no more than the ladder would.
    ASSERT_TRUE(renderer->PrepareText("GAME OVER", 60, true));
    const std::size_t prepared = renderer->CachedTextCount();
    for (float height : {59.0f, 61.2f, 58.6f, 60.0f}) {
        renderer->DrawText("GAME OVER", 120, 32, height, {1, 1, 1, 1}, TextAlign::Center, true);
        EXPECT_EQ(renderer->CachedTextCount(), prepared) << height;
    }
    renderer->DrawText("GAME OVER", 120, 32, 52, {1, 1, 1, 1}, TextAlign::Center, true);
    EXPECT_EQ(renderer->CachedTextCount(), prepared + 1) << "farther than half a ladder step: its own";
}

// A display faster than the game's step draws each step's height more than once: a pulsing label
// is not taken for a settled one on the step's second frame (each of those would render the text
// at a size of its own), while a caption settles at the next step as before.
TEST_F(RendererTextTest, RepeatedFramesOfOneStepDoNotSettleAPulsingText) {
    std::uint64_t step = 0;
    for (int i = 0; i < 40; ++i) {
        ++step;
        for (int frame = 0; frame < 2; ++frame) {
            renderer->BeginFrame(step);
            renderer->DrawText("TAP", 120, 32, 40.0f + 8.0f * std::sin(float(i) * 0.4f), {1, 1, 1, 1});
        }
    }
    EXPECT_LE(renderer->CachedTextCount(), 10u) << "the ladder's sizes, not one for every whole pixel";
    std::vector<DrawOp> ops;
    for (int frame = 0; frame < 3; ++frame) {
        renderer->BeginFrame(++step);
        renderer->Record(&ops);
        renderer->DrawText("Best 12", 120, 32, 37.3f, {1, 1, 1, 1});
        renderer->Record(nullptr);
    }
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_FALSE(ops[0].exact);
    EXPECT_TRUE(ops[1].exact) << "settled at the next step";
}

TEST_F(RendererTextTest, CacheStaysWithinItsBoundAndReusesEntries) {
    ASSERT_GT(renderer->TextCacheCapacity(), 0u);
    renderer->DrawText("Best 0", 120, 32, 16, {1, 1, 1, 1});
    renderer->DrawText("Best 0", 120, 32, 16, {0, 1, 0, 1});
    EXPECT_EQ(renderer->CachedTextCount(), 1u) << "one white texture serves every colour";

    for (int i = 0; i < 2000; ++i) renderer->DrawText(std::to_string(i), 120, 32, 16, {1, 1, 1, 1});
    EXPECT_EQ(renderer->CachedTextCount(), renderer->TextCacheCapacity());

    // An evicted string renders again.
    renderer->Clear({0, 0, 0, 1});
    renderer->DrawText("Best 0", 120, 32, 16, {1, 1, 1, 1});
    EXPECT_GT(Scan().count, 10);
    EXPECT_EQ(renderer->CachedTextCount(), renderer->TextCacheCapacity());
}

// Texts made ahead for a page not shown yet take the place of texts not drawn for ten seconds (the
// last run's scores), never of one drawn since.
TEST_F(RendererTextTest, PreparedTextTakesOnlyRoomFromTextsNotDrawnForAWhile) {
    const std::size_t full = renderer->TextCacheCapacity();
    for (std::size_t i = 0; i < full; ++i)
        ASSERT_TRUE(renderer->PrepareText(std::to_string(i), 16, false)) << i;
    ASSERT_EQ(renderer->CachedTextCount(), full);
    EXPECT_FALSE(renderer->PrepareText("LATER", 16, false)) << "every text is fresh";
    EXPECT_EQ(renderer->CachedTextCount(), full);

    for (int frame = 0; frame < 60; ++frame) renderer->BeginFrame();
    EXPECT_FALSE(renderer->PrepareText("LATER", 16, false)) << "drawn a second ago";
    for (int frame = 0; frame <= 60; ++frame) renderer->BeginFrame(); // two seconds
    renderer->DrawText("0", 120, 32, 16, {1, 1, 1, 1});               // still on screen
    renderer->DrawText("0", 120, 32, 16, {1, 1, 1, 1}); // settled: its whole size, the one made ahead
    EXPECT_TRUE(renderer->PrepareText("LATER", 16, false));
    EXPECT_EQ(renderer->CachedTextCount(), full) << "one old text let go";
    EXPECT_FALSE(renderer->PrepareText("0", 16, false)) << "the text drawn since stays cached";
    EXPECT_TRUE(renderer->PrepareText("1", 16, false)) << "the oldest went";
}

TEST_F(RendererTextTest, BadHeightsAndMissingFontFilesDrawNothing) {
    LogCapture log;
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        renderer->DrawText("x", 120, 32, bad, {1, 1, 1, 1});
        float w = 1, h = 1;
        renderer->MeasureText("x", bad, false, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(Scan().count, 0);

    // A bad game font keeps the working one.
    EXPECT_FALSE(renderer->SetFontFiles("/nonexistent/Game.ttf", ""));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("/nonexistent/Game.ttf"), std::string::npos) << log.errors[0];
    renderer->DrawText("x", 120, 32, 30, {1, 1, 1, 1});
    EXPECT_GT(Scan().count, 0);
}

TEST(RendererFontCacheTest, WithoutAFontEveryTextIsEmptyAfterOneError) {
    LogCapture log;
    int made = 0;
    FontCache fonts(
        [&](void*) {
            ++made;
            return std::shared_ptr<Texture>();
        },
        "/nonexistent/A.ttf", "/nonexistent/B.ttf", 8);
    EXPECT_FALSE(fonts.HasFont());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fonts.Get("hello", 16, i % 2 == 0, TextAlign::Center), nullptr);
        int w = 1, h = 1;
        fonts.Measure("hello", 16, false, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(fonts.CachedTextCount(), 0u);
    EXPECT_EQ(log.errors.size(), 1u);
}

} // namespace
