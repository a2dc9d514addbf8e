// The play area inside any output: always 9:16 and the whole of it in view, with bars at the sides
// of a wide output and above and below a narrow one; and a window too large for the display shrunk
// to fit it, keeping its shape.
#include <gtest/gtest.h>

#include <string>

#include "platform/loop/Engine.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "support/CaseNames.h"

namespace {

struct LayoutCase {
    const char* name;
    int outW, outH;
    eng::ScreenRect area;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ScreenLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayout, ThePlayAreaIsPortraitAndWhollyInView) {
    const LayoutCase& c = GetParam();
    eng::EngineConfig config;
    config.headless = true;
    config.render = false;
    config.width = c.outW;
    config.height = c.outH;
    config.keepPlayAreaAspect = true; // as the game runs
    eng::Engine engine(config);
    std::string error;
    ASSERT_TRUE(engine.Init(error)) << error;
    const eng::ScreenRect a = eng::Screen::Area();
    EXPECT_EQ(a.x, c.area.x);
    EXPECT_EQ(a.y, c.area.y);
    EXPECT_EQ(a.width, c.area.width);
    EXPECT_EQ(a.height, c.area.height);
    EXPECT_LE(a.x + a.width, c.outW);
    EXPECT_LE(a.y + a.height, c.outH);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ScreenLayout,
    ::testing::Values(LayoutCase{"Portrait540x960", 540, 960, {0, 0, 540, 960}},
                      LayoutCase{"Wide1280x720", 1280, 720, {437, 0, 405, 720}},
                      // Narrower than 9:16: the field's sides stay in view, bars above and below.
                      LayoutCase{"Narrow360x960", 360, 960, {0, 160, 360, 640}},
                      LayoutCase{"Narrow540x1400", 540, 1400, {0, 220, 540, 960}}),
    CaseName());

struct FitCase {
    const char* name;
    int w, h, maxW, maxH;
    int fitW, fitH;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class WindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFit, ALargerWindowShrinksToTheDisplayKeepingItsShape) {
    const FitCase& c = GetParam();
    int w = c.w, h = c.h;
    eng::Window::FitWithin(w, h, c.maxW, c.maxH);
    EXPECT_EQ(w, c.fitW);
    EXPECT_EQ(h, c.fitH);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFit,
                         ::testing::Values(FitCase{"Fits", 540, 960, 1280, 1024, 540, 960},
                                           FitCase{"TooTall", 1080, 1920, 1280, 1024, 576, 1024},
                                           FitCase{"TooWide", 2560, 720, 1280, 1024, 1280, 360},
                                           FitCase{"UnknownDisplay", 1080, 1920, 0, 0, 1080, 1920}),
                         CaseName());

} // namespace
