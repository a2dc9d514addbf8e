// The two back ends: sizes, reading the frame back, screenshots.
#include "support/RenderFixture.h"
#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace render_test;

namespace {

// ---- offscreen target ----

TEST_F(RendererTest, OffscreenClearsWholeTargetEvenWhenClipped) {
    EXPECT_EQ(renderer->Width(), kW);
    EXPECT_EQ(renderer->Height(), kH);
    EXPECT_TRUE(renderer->Offscreen());
    // The four corners and the centre: the last column is kW - 1 and the last row kH - 1, so a
    // clear that stops one pixel short fails here.
    for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {kW / 2, kH / 2}})
        EXPECT_TRUE(PixelNear(*renderer, x, y, kClearRgb, 1));

    // The clip covers only the top-left 8 x 8 pixels, yet the far corner must turn green: Clear
    // ignores the clip.
    renderer->SetClip(0, 0, 8, 8);
    renderer->Clear({0, 1, 0, 1});
    EXPECT_TRUE(PixelNear(*renderer, kW - 1, kH - 1, kGreen, 0));

    std::uint8_t r, g, b;
    // Coordinates run from 0 to kW - 1 and 0 to kH - 1, so x = kW is the first column outside. The
    // call reports false instead of a colour.
    EXPECT_FALSE(renderer->ReadPixel(kW, 0, r, g, b));
    EXPECT_FALSE(renderer->ReadPixel(0, -1, r, g, b));
}

TEST(RendererCreateTest, RefusesSizesOutsideTheRange) {
    // Has to be in place before the refused calls, each of which logs one error.
    LogCapture log;
    EXPECT_EQ(Renderer::CreateOffscreen(0, 10), nullptr);
    EXPECT_EQ(Renderer::CreateOffscreen(10, -1), nullptr);
    EXPECT_EQ(log.errors.size(), 2u);
    // Renderers count their library start-ups: a second one and its end leave the first working.
    auto first = Renderer::CreateOffscreen(4, 4);
    ASSERT_NE(first, nullptr);
    // The temporary is destroyed on this line, while `first` is still in use.
    Renderer::CreateOffscreen(4, 4).reset();
    first->Clear({1, 0, 0, 1});
    EXPECT_TRUE(PixelNear(*first, 1, 1, kRed, 0));
    EXPECT_NE(first->LoadSvg(kRedSquare, 4, 4), nullptr);
}

// ---- screenshots ----

TEST_F(RendererTest, SavePngWritesTheFrameAtItsSize) {
    TempDir dir;
    renderer->FillRect(0, 0, 10, 10, {1, 0, 0, 1});
    const std::string path = (dir.path / "shot.png").string();
    ASSERT_TRUE(renderer->SavePng(path));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    // The shifts below need one known layout, whatever format the PNG was loaded in.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, kW);
    EXPECT_EQ(argb->h, kH);
    auto pixel = [&](int x, int y) {
        // The pitch is the length of a row in bytes, padding included; divided by 4 it gives the
        // row's step in pixels.
        const Uint32 p = static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x];
        return Rgb{int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    };
    const Rgb corner = pixel(2, 2), rest = pixel(40, 80);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g + corner.b, 0);
    EXPECT_NEAR(rest.r, kClearRgb.r, 1);
    EXPECT_NEAR(rest.g, kClearRgb.g, 1);
    EXPECT_NEAR(rest.b, kClearRgb.b, 1);
    SDL_FreeSurface(argb);

    // Begun only now, so the one error counted is that of the failed save.
    LogCapture log;
    const std::string bad = (dir.path / "missing-folder" / "shot.png").string();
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
        // The inner block destroys the renderer before the window it draws to.
        auto renderer = Renderer::CreateForWindow(*window);
        ASSERT_NE(renderer, nullptr);
        EXPECT_FALSE(renderer->Offscreen());
        EXPECT_EQ(renderer->Width(), 80);
        EXPECT_EQ(renderer->Height(), 60);
        renderer->Clear(kClear);
        auto red = renderer->LoadSvg(kRedSquare, 20, 20);
        ASSERT_TRUE(red);
        // The position is the centre: the square covers x 30 to 50 and y 20 to 40, leaving (5, 5)
        // in the clear colour.
        renderer->DrawTexture(*red, 40, 30, 20, 20);
        // Read before Present, since SDL does not keep the back buffer's contents after it.
        EXPECT_TRUE(PixelNear(*renderer, 40, 30, kRed));
        EXPECT_TRUE(PixelNear(*renderer, 5, 5, kClearRgb));
        renderer->Present();
    }
    EXPECT_EQ(Window::Create("bad", 0, 10), nullptr);
}

} // namespace
