// A run that starts after one that ended high up the field: the screen edges come home with the
// camera, so the new run's first tile and rows are not taken for objects below the screen.
#include "field/Spawner.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "snake/Snake.h"
#include "support/GameFixture.h"

namespace {

using RunRestartTest = GameFixture;

TEST_F(RunRestartTest, FieldOfTheNextRunSurvivesALossFarUp) {
    auto* gpm = GamePlayManager::instance;
    auto startRun = [&] {
        gpm->InstantGameOver();
        gpm->isGameOver = false;
        gpm->StartPlayModeEvent();
    };
    startRun();
    Step(2);
    // The head far up: the camera follows and the edges with it.
    Snake::instance->gameObject->SetPosition({0, 300, 0});
    Step(3);
    ASSERT_GT(GameData::instance->bottomScreenBoundry, 200);
    gpm->isGameOver = true;
    gpm->InstantGameOver();
    Step(2);
    startRun();
    EXPECT_LT(GameData::instance->bottomScreenBoundry, 0) << "the edges are home with the camera";
    Step(3);
    auto* sp = Spawner::instance;
    ASSERT_TRUE(sp->currentBackground) << "the first tile stays";
    EXPECT_TRUE(sp->lastYPosObject) << "the row marker stays";
    const float before = sp->nextSpawningPos;
    Step(30);
    EXPECT_LT(sp->currentRawNo, 12) << "rows come one by one as the camera climbs, not every frame";
    EXPECT_GE(sp->nextSpawningPos, before);
}

} // namespace
