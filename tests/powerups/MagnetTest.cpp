// The magnet: pickup, the attraction area riding ahead of the head and the HUD bar it shares.
#include "app/GameScene.h"
#include "field/Spawner.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/SpriteRenderer.h"
#include "powerups/Magnet.h"
#include "powerups/MagnetEffect.h"
#include "snake/Snake.h"
#include "support/GameFixture.h"
#include "ui/GamePlayUI.h"

namespace {

// Lays a magnet just above the head, steps until a MagnetEffect appears, then follows the HUD bar
// as areas run out or the run ends. Areas are counted by searching the scene, while the claimed
// bar is read from the static progressBarNumber, which belongs to no single area and is -1 when no
// bar is held. SetUp removes the spawner and restarts the run, so each test begins on a field of
// its own.
class MagnetTest : public GameFixture {
  protected:
    // A life of one second lets the waits read as fractions of it: after 0.5 s the bar should be
    // about half full.
    void Configure(SceneConfig& cfg) override { cfg.magnetEffect.lifeTime = 1.0f; }
    void SetUp() override {
        GameFixture::SetUp();
        // A field of our own: only the magnets the tests lay.
        if (Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
        Step(1);
        auto* gpm = GamePlayManager::instance;
        // Ends the current run and starts another. The flag is lowered in between so that the new
        // run doesn't begin already lost.
        gpm->InstantGameOver();
        gpm->isGameOver = false;
        gpm->StartPlayModeEvent();
        Step(1);
        prefab = MakeMagnetPrefab(config);
    }
    // A pickup just ahead of the head; the climb takes it.
    eng::Ref<eng::GameObject> LayMagnet() {
        const eng::Vec3 h = Snake::instance->gameObject->Position();
        return eng::Ref<eng::GameObject>(GetScene().Instantiate(prefab, {h.x, h.y + 1.0f, 0}));
    }
    int Areas() const {
        std::vector<MagnetEffect*> all;
        GetScene().FindAll(all);
        return int(all.size());
    }
    eng::PrefabRef prefab;
};

TEST_F(MagnetTest, PickupMakesAnAreaAheadOfTheHeadWithAFullBarThatEmptiesOverItsLife) {
    auto pickup = LayMagnet();
    int frames = 0;
    while (Areas() == 0 && frames++ < 120) Step(1);
    ASSERT_EQ(Areas(), 1);
    Step(1);
    EXPECT_FALSE(pickup) << "the pickup goes";
    EXPECT_EQ(MagnetEffect::progressBarNumber, 0);
    auto& hud = *GamePlayUI::instance;
    EXPECT_TRUE(hud.ProgressBarShown(0));
    EXPECT_GT(hud.ProgressBarFill(0), 0.9f);
    std::vector<MagnetEffect*> all;
    GetScene().FindAll(all);
    const eng::Vec3 h = Snake::instance->gameObject->Position();
    EXPECT_NEAR(all[0]->gameObject->Position().y, h.y + 2, 0.2f) << "it rides ahead of the head";
    StepSeconds(0.5f);
    // The margin of 0.06 covers the few frames that passed between the area's first appearance and
    // the wait.
    EXPECT_NEAR(hud.ProgressBarFill(0), 0.5f, 0.06f);
    // Brings the total to 1.1 s, just past the one-second life.
    StepSeconds(0.6f);
    EXPECT_EQ(Areas(), 0);
    EXPECT_FALSE(hud.ProgressBarShown(0));
    EXPECT_EQ(MagnetEffect::progressBarNumber, -1);
}

TEST_F(MagnetTest, TheAreasReachIsDrawnFaintlyUnderTheFieldWhileItRuns) {
    LayMagnet();
    int frames = 0;
    while (Areas() == 0 && frames++ < 120) Step(1);
    ASSERT_EQ(Areas(), 1);
    std::vector<MagnetEffect*> all;
    GetScene().FindAll(all);
    eng::GameObject* visual = all[0]->gameObject->FindChild("Visual");
    ASSERT_NE(visual, nullptr);
    auto* sr = visual->GetComponent<eng::SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    StepSeconds(0.3f);
    EXPECT_TRUE(sr->enabled);
    EXPECT_GT(sr->color.a, 0.3f) << "visible";
    EXPECT_LT(sr->sortingOrder, 0) << "under the blocks and pickups";
    // Measured in world space, so the size on screen is compared with the configured reach
    // whatever scale the sprite carries.
    const eng::Vec3 size = sr->WorldBounds().size;
    EXPECT_NEAR(size.x, config.magnetEffect.areaWidth, 0.05f) << "as wide as its reach";
    EXPECT_NEAR(size.y, config.magnetEffect.areaHeight, 0.05f);
    const eng::Ref<eng::GameObject> visualRef(visual);
    // A whole life on top of the 0.3 s already waited, so the area must have ended.
    StepSeconds(config.magnetEffect.lifeTime);
    EXPECT_FALSE(visualRef) << "gone with the area";
}

TEST_F(MagnetTest, OverlappingAreasShareOneBarThatGoesWithTheEarlierOne) {
    LayMagnet();
    int frames = 0;
    while (Areas() < 1 && frames++ < 120) Step(1);
    // Sets the two areas at least 0.4 s apart, so that the first can end while the second still
    // runs.
    StepSeconds(0.4f);
    LayMagnet();
    frames = 0;
    while (Areas() < 2 && frames++ < 120) Step(1);
    ASSERT_EQ(Areas(), 2);
    auto& hud = *GamePlayUI::instance;
    EXPECT_EQ(hud.currentProgrssingImage, 1) << "the second area reuses the claimed bar";
    // The first area is now at least 1.1 s old and has ended, while the second is about 0.7 s old
    // and still alive.
    StepSeconds(0.7f);
    EXPECT_EQ(Areas(), 1);
    EXPECT_FALSE(hud.ProgressBarShown(0)) << "the earlier area's end hides the bar";
    EXPECT_EQ(MagnetEffect::progressBarNumber, -1);
    // Takes the second area to about 1.2 s, past its own end.
    StepSeconds(0.5f);
    EXPECT_EQ(Areas(), 0);
}

TEST_F(MagnetTest, GameOverReleasesTheBarForTheNextRun) {
    LayMagnet();
    int frames = 0;
    while (Areas() < 1 && frames++ < 120) Step(1);
    // The bar must be held at this point, or finding it released after the game over would prove
    // nothing.
    ASSERT_EQ(MagnetEffect::progressBarNumber, 0);
    auto* gpm = GamePlayManager::instance;
    gpm->InstantGameOver();
    // A single step is far shorter than the area's life, so its removal comes from the game over
    // and not from running out.
    Step(1);
    EXPECT_EQ(Areas(), 0);
    EXPECT_EQ(MagnetEffect::progressBarNumber, -1);
    gpm->isGameOver = false;
    gpm->StartPlayModeEvent();
    Step(1);
    LayMagnet();
    frames = 0;
    while (Areas() < 1 && frames++ < 120) Step(1);
    // Getting number 0 again, as in the first run, shows that the bar was given back.
    EXPECT_EQ(MagnetEffect::progressBarNumber, 0) << "a fresh bar";
}

} // namespace
