// Score and its notification, the diamond balance and the screen edges.
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/render/Camera.h"
#include "support/GameFixture.h"

namespace {

using GameDataTest = GameFixture;

// ScoreChange adds to the score and SetScoreDirectly replaces it, so the score ends at 10, not 13.
// A change of 0 raises the event as well, giving three.
TEST_F(GameDataTest, EveryScoreChangeIsAnnouncedEvenZero) {
    int raised = 0;
    auto sub = GameData::scoreChangedEvent.Subscribe([&] { ++raised; });
    auto& gd = *GameData::instance;
    gd.ScoreChange(3);
    gd.ScoreChange(0);
    gd.SetScoreDirectly(10);
    EXPECT_EQ(gd.score, 10);
    EXPECT_EQ(raised, 3);
}

TEST_F(GameDataTest, RunStartZeroesScoreAndReloadsTheSavedBalance) {
    auto& gd = *GameData::instance;
    gd.score = 17;
    // Saved straight to the preferences, so gd can show 25 only by reading them again at run
    // start.
    PlayerPrefManager::collectedDiamond(25);
    GamePlayManager::instance->StartPlayModeEvent();
    EXPECT_EQ(gd.score, 0);
    EXPECT_EQ(gd.currentDiamond, 25);
    // The change reaches the saved value too: 25 - 5 leaves 20 in the preferences.
    gd.DiamondChange(-5);
    EXPECT_EQ(PlayerPrefManager::collectedDiamond(), 20);
}

TEST_F(GameDataTest, ScreenEdgesFollowTheCameraUntilTheRunIsOver) {
    auto& gd = *GameData::instance;
    auto* cam = eng::Camera::Main();
    const float halfW = cam->orthographicSize * cam->Aspect();
    EXPECT_NEAR(gd.rightScreenBoundry - gd.leftScreenBoundry, 2 * halfW, 1e-4);
    EXPECT_NEAR(gd.bottomScreenBoundry, cam->gameObject->Position().y - cam->orthographicSize, 1e-4);
    // Only the flag is set; StartGameOver would also pulse the camera.
    GamePlayManager::instance->isGameOver = true;
    const float left = gd.leftScreenBoundry, bottom = gd.bottomScreenBoundry;
    // An edge still following the camera would rise by 3 plus half the old size.
    cam->orthographicSize *= 0.5f;
    cam->gameObject->Translate({0, 3, 0});
    Step(2);
    EXPECT_EQ(gd.leftScreenBoundry, left);
    EXPECT_EQ(gd.bottomScreenBoundry, bottom);
    GamePlayManager::instance->isGameOver = false;
    Step(1);
    EXPECT_NE(gd.bottomScreenBoundry, bottom);
}

} // namespace
