// A landscape window: beside the play column the field's background carries on under a shade,
// instead of plain black bars; a portrait window has no bands to fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "support/GameFixture.h"
#include "support/Screenshots.h"
#include "platform/loop/Engine.h"

namespace {

class SideBandsTest : public GameFixture {
  protected:
    void SetUp() override {
        renderFrames = true;
        screenWidth = 1280;
        screenHeight = 720;
        GameFixture::SetUp();
    }
};

TEST_F(SideBandsTest, TheBandsBesideThePlayColumnShowTheFieldsBackground) {
    Step(30);
    engine->RenderFrame();
    shots::Keep(*engine->GetRenderer(), dataDir, "landscape_bands");
    const eng::ScreenRect a = eng::Screen::Area();
    ASSERT_GT(a.x, 100) << "a landscape window has bands";
    for (const int x0 : {0, a.x + a.width}) {
        SCOPED_TRACE(x0 == 0 ? "left band" : "right band");
        std::set<int> colours;
        int dark = 0, all = 0;
        for (int y = 5; y < 720; y += 9)
            for (int x = x0 + 3; x < x0 + a.x - 3; x += 7) {
                std::uint8_t r = 0, g = 0, b = 0;
                ASSERT_TRUE(engine->GetRenderer()->ReadPixel(x, y, r, g, b));
                colours.insert(r * 65536 + g * 256 + b);
                dark += r + g + b < 20 ? 1 : 0;
                ++all;
            }
        EXPECT_GT(colours.size(), 4u) << "the tiles' pattern shows, not one flat colour";
        EXPECT_LT(dark * 2, all) << "not black bars";
    }
}

} // namespace
