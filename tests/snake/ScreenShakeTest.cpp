// The jolt of a big hit is only seen: a paid-off block of ten or more shakes the drawn view and
// holds the picture a moment, while the camera, the head and the clock go on as ever.
#include <gtest/gtest.h>

#include <cmath>

#include "field/ScreenShake.h"
#include "platform/render/Camera.h"
#include "snake/SnakeFixture.h"
#include "support/CaseNames.h"

namespace {

struct ShakeCase {
    const char* name;
    int block;
    bool kicks;
};
void PrintTo(const ShakeCase& c, std::ostream* os) { *os << c.name; }

class ShakeTest : public SnakeFixture, public ::testing::WithParamInterface<ShakeCase> {
  protected:
    void Configure(SceneConfig& c) override {
        c.snakeManager.totalSnkaeNodesVisibleInScreen = 30;
        c.snakeManager.visibleSnakeNodes = 25;
    }
    eng::Camera& Cam() { return *eng::Camera::Main(); }
};

TEST_P(ShakeTest, APaidOffBlockShakesTheViewOnlyWhenItIsBig) {
    const ShakeCase& c = GetParam();
    StartRun();
    Step(1);
    PolygoneObstecal* block = PlaceBlock(c.block, Ahead(2));
    const eng::Ref<eng::GameObject> blockObj(block->gameObject);
    ASSERT_TRUE(StepUntil([&] { return !blockObj; }, 600)) << "the block is paid off";
    EXPECT_EQ(ScreenShake::instance->Shaking(), c.kicks);
    EXPECT_EQ(Cam().HoldingPicture(), c.kicks);
    float largest = 0;
    for (int i = 0; i < 12; ++i) {
        Step(1);
        largest = std::max(largest, std::fabs(Cam().drawOffset.x) + std::fabs(Cam().drawOffset.y));
        EXPECT_EQ(Cam().gameObject->Position().x, 0.0f) << "the camera itself never moves sideways";
    }
    if (c.kicks)
        EXPECT_GT(largest, 0.05f);
    else
        EXPECT_EQ(largest, 0.0f);
    EXPECT_FALSE(Cam().HoldingPicture()) << "a hit-stop is short";
    StepSeconds(0.4f);
    EXPECT_FALSE(ScreenShake::instance->Shaking());
    EXPECT_EQ(Cam().drawOffset.x, 0.0f);
    EXPECT_EQ(Cam().drawOffset.y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ShakeTest,
                         ::testing::Values(ShakeCase{"Nine", 9, false}, ShakeCase{"Ten", 10, true},
                                           ShakeCase{"Fifteen", 15, true}),
                         CaseName());

// The drawn offset and the held picture are the whole of it: the screen edges the rules use are
// taken from the camera's own place.
TEST_F(ShakeTest, TheScreenEdgesIgnoreTheShake) {
    StartRun();
    Step(2);
    const float left = GameData::instance->leftScreenBoundry, right = GameData::instance->rightScreenBoundry;
    ScreenShake::instance->Kick();
    for (int i = 0; i < 10; ++i) {
        Step(1);
        EXPECT_EQ(GameData::instance->leftScreenBoundry, left);
        EXPECT_EQ(GameData::instance->rightScreenBoundry, right);
    }
}

} // namespace
