// SVG pictures: the cache, bad sources, a gathered first frame.
#include "support/RenderFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace render_test;

namespace {

TEST_F(RendererTest, SvgCacheGivesTheSameTextureForTheSameSourceAndSize) {
    auto a = Load(kRedSquare, 20, 20);
    auto again = Load(kRedSquare, 20, 20);
    auto bigger = Load(kRedSquare, 40, 40);
    auto other = Load(kWhiteSquare, 20, 20);
    auto wide = Load(kRedSquare, 40, 30);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, bigger);
    EXPECT_NE(a, other);
    EXPECT_NE(bigger, wide);
    ASSERT_TRUE(bigger && wide);
    EXPECT_EQ(bigger->Width(), 40);
    EXPECT_EQ(bigger->Height(), 40);
    // The square keeps its shape inside a wider box.
    EXPECT_EQ(wide->Width(), 30);
    EXPECT_EQ(wide->Height(), 30);
}

TEST_F(RendererTest, BadSvgInputGivesNullAndOneErrorEach) {
    LogCapture log;
    EXPECT_EQ(renderer->LoadSvg("this is not svg", 16, 16, "sprite 'leaf'"), nullptr);
    EXPECT_EQ(renderer->LoadSvg("this is not svg", 16, 16, "sprite 'leaf'"), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedSquare, 0, 16), nullptr);
    EXPECT_EQ(renderer->LoadSvgFile("/nonexistent/leaf.svg", 16, 16), nullptr);
    EXPECT_EQ(renderer->LoadPng("/nonexistent/leaf.png"), nullptr);
    ASSERT_EQ(log.errors.size(), 4u);
    EXPECT_NE(log.errors[0].find("sprite 'leaf'"), std::string::npos) << log.errors[0];
    EXPECT_NE(log.errors[2].find("/nonexistent/leaf.svg"), std::string::npos) << log.errors[2];
    EXPECT_NE(log.errors[3].find("/nonexistent/leaf.png"), std::string::npos) << log.errors[3];
}

// A first frame notes its pictures and has them made together: nothing is made while noting, each
// distinct picture once afterwards, drawn as if loaded one by one; a bad size is reported once.
TEST_F(RendererTest, GatheredPicturesAreMadeTogetherAndDrawnAsLoadedOnes) {
    LogCapture log;
    renderer->GatherSvgs();
    EXPECT_EQ(renderer->LoadSvg(kRedLeftGreenRight, 32, 32, "halves", Renderer::SvgFit::Stretch), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedLeftGreenRight, 32, 32, "halves", Renderer::SvgFit::Stretch), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedTopGreenBottom, 20, 40, "stacked"), nullptr);
    EXPECT_EQ(renderer->LoadSvg(kRedSquare, 0, 16, "sprite 'flat'"), nullptr);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 0u);
    ASSERT_EQ(log.errors.size(), 1u) << "a bad size is told at once";
    EXPECT_NE(log.errors[0].find("sprite 'flat'"), std::string::npos) << log.errors[0];

    EXPECT_EQ(renderer->MakeGatheredSvgs(), 2u);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 2u);

    auto halves = renderer->LoadSvg(kRedLeftGreenRight, 32, 32, "halves", Renderer::SvgFit::Stretch);
    auto stacked = renderer->LoadSvg(kRedTopGreenBottom, 20, 40, "stacked");
    EXPECT_EQ(renderer->LoadSvg(kRedSquare, 0, 16, "sprite 'flat'"), nullptr);
    EXPECT_EQ(renderer->SvgRasterisedCount(), 2u) << "all cached";
    EXPECT_EQ(log.errors.size(), 1u) << "the failure remembered";
    ASSERT_TRUE(halves && stacked);
    EXPECT_EQ(stacked->Width(), 20) << "the aspect kept, as LoadSvg would";
    EXPECT_EQ(stacked->Height(), 20);
    renderer->DrawTexture(*halves, 16, 16, 32, 32);
    renderer->DrawTexture(*stacked, 48, 64, 20, 20);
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
    for (int side = 100; side < 110; ++side) other->LoadSvg(kRedSquare, side, side);
    other.reset();
}

} // namespace
