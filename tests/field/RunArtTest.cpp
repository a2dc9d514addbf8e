// A run's pickups are drawn, the first time one comes into view, from art made on the renderer's
// worker while the menu showed: that frame rasterises nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "field/Spawner.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Scene.h"
#include "platform/loop/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "support/CaseNames.h"
#include "support/GameFixture.h"

namespace {

// Checks, one pickup type per test, that drawing a pickup for the first time adds nothing to the
// renderer's count of rasterised SVGs. The fixture turns prefetching on, runs menu frames until
// the prefetched count stops rising, and only then does the test put a pickup in view and draw it.
// Without threads there is no worker to prepare the art, so the test is skipped.
struct PickupCase {
    const char* name;
    ObjType type;
};
// GoogleTest finds this by overload and prints the case's name instead of the struct's raw bytes.
void PrintTo(const PickupCase& c, std::ostream* os) { *os << c.name; }

class RunArtTest : public GameFixture, public ::testing::WithParamInterface<PickupCase> {
  protected:
    void SetUp() override {
        if (!eng::Platform::HasThreads()) GTEST_SKIP() << "no threads: nothing is made ahead";
        renderFrames = true;
        GameFixture::SetUp();
        engine->GetRenderer()->SetPrefetching(true); // as a window's renderer does
    }
    // Menu frames, stepped and drawn, until the worker has had nothing new for a while (or 10 s).
    void MenuUntilSettled() {
        eng::Renderer& r = *engine->GetRenderer();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::size_t seen = r.SvgPrefetchedCount();
        // A new prefetch sets quiet to 0 and the loop's increment makes it 1, so 119 more frames
        // without news end the wait.
        for (int quiet = 0; quiet < 120 && std::chrono::steady_clock::now() < until; ++quiet) {
            Step(1);
            engine->RenderFrame();
            // Gives the worker real time to run, which stepping the game clock does not.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (r.SvgPrefetchedCount() != seen) {
                seen = r.SvgPrefetchedCount();
                quiet = 0;
            }
        }
    }
};

TEST_P(RunArtTest, APickupsFirstFrameInViewRasterisesNothing) {
    MenuUntilSettled();
    ASSERT_NE(Spawner::instance, nullptr);
    const eng::PrefabRef& prefab = Spawner::instance->objToSpawn[size_t(GetParam().type)];
    ASSERT_NE(prefab, nullptr);
    eng::Renderer& r = *engine->GetRenderer();
    // Taken after the menu has settled, so the menu's own rasterising is not counted against the
    // pickup.
    const std::size_t before = r.SvgRasterisedCount();
    const eng::Vec3 view = eng::Camera::Main()->gameObject->Position();
    GetScene().Instantiate(prefab, {view.x, view.y, 0});
    engine->RenderFrame();
    EXPECT_EQ(r.SvgRasterisedCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Pickups, RunArtTest,
                         ::testing::Values(PickupCase{"Ball", ObjType::increaser},
                                           PickupCase{"Bomb", ObjType::bomb},
                                           PickupCase{"Magnet", ObjType::magnet},
                                           PickupCase{"Liquid", ObjType::liquidPowerUP},
                                           PickupCase{"GameKiller", ObjType::gameKiller}),
                         CaseName());

} // namespace
