// The game drawn only where its frames change shows what drawing every frame whole shows: the
// autopilot plays through runs, a game over and the pages after it, and each frame the tracked
// renderer's pixels are checked against the same recorded calls drawn whole over them.
#include "app/Autopilot.h"
#include "app/PlayControl.h"
#include "platform/render/DrawReplay.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UISystem.h"
#include "ui/UiFixture.h"
#include "platform/loop/Engine.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace {

class DamagedFramesTest : public UiFixture {
  protected:
    void SetUp() override {
        renderFrames = true;
        keepField = true;
        screenWidth = 270;
        screenHeight = 480;
        UiFixture::SetUp();
        engine->AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); }); // the pages, as the program
    }

    std::vector<std::uint32_t> Pixels() {
        eng::Renderer& r = *engine->GetRenderer();
        std::vector<std::uint32_t> px(std::size_t(r.Width()) * std::size_t(r.Height()));
        SDL_RenderReadPixels(static_cast<SDL_Renderer*>(r.SdlRenderer()), nullptr, SDL_PIXELFORMAT_ARGB8888,
                             px.data(), r.Width() * 4);
        return px;
    }
};

TEST_F(DamagedFramesTest, EveryFrameMatchesTheSameFrameDrawnWhole) {
    eng::Renderer& r = *engine->GetRenderer();
    r.SetDamageTracking(true);
    auto* pilot = GetScene().CreateObject("Pilot")->AddComponent<Autopilot>();
    pilot->pressPlay = [this] { ::PressPlay(*engine); };
    engine->onBeforeFrame = [pilot] { pilot->Drive(); };
    const std::size_t whole = std::size_t(r.Width()) * std::size_t(r.Height());
    std::size_t partial = 0, still = 0;
    std::vector<eng::DrawOp> ops;
    for (int frame = 0; frame < 2400; ++frame) {
        if (frame == 900) Gpm().InstantGameOver(); // the game over, its zoom and pages, a run again
        ops.clear();
        r.Record(&ops);
        Step(1);
        engine->RenderFrame();
        r.Record(nullptr);
        r.Present();
        const std::size_t drawn = r.DrawnArea();
        partial += drawn > 0 && drawn < whole;
        still += drawn == 0;
        const std::vector<std::uint32_t> tracked = Pixels();
        SDL_RenderSetClipRect(static_cast<SDL_Renderer*>(r.SdlRenderer()), nullptr);
        for (const eng::DrawOp& op : ops) eng::ReplayToSdl(r.SdlRenderer(), op);
        const std::vector<std::uint32_t> drawnWhole = Pixels();
        int differing = 0;
        for (std::size_t i = 0; i < tracked.size(); ++i)
            differing += (tracked[i] & 0xffffff) != (drawnWhole[i] & 0xffffff);
        ASSERT_EQ(differing, 0) << "frame " << frame << ", " << drawn << " pixels drawn";
    }
    engine->onBeforeFrame = {};
    // Runs paying a block and the pages between runs change only in parts, or not at all: had
    // every frame been drawn whole, this test would show nothing.
    EXPECT_GT(partial + still, 100u);
}

} // namespace
