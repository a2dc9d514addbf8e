// The session's run records: a head held still by something that never lets go ends the watch with
// a "stuck" record instead of a session that never finishes; standing still to pay or while paused
// is play.
#include <gtest/gtest.h>

#include "app/RunRecorder.h"
#include "snake/SnakeFixture.h"

namespace {

class StuckTest : public SnakeFixture {
  protected:
    void Configure(SceneConfig& c) override { c.snakeManager.visibleSnakeNodes = 300; }
    void SetUp() override {
        SnakeFixture::SetUp();
        eng::GameObject* session = GetScene().CreateObject("Session");
        recorder = session->AddComponent<RunRecorder>();
        Step(1);
        StartRun();
        Step(1);
    }
    // Something solid that is no block: the head is held but nothing pays it off.
    void PlaceWall() {
        Place<PolygoneObstecal>("Wall", ColliderType::none, Ahead(1.2f), {3.0f, 0.5f}, false);
    }

    RunRecorder* recorder = nullptr;
};

TEST_F(StuckTest, AHeadHeldStillOutsideAPaymentEndsTheWatchWithAStuckRecord) {
    PlaceWall();
    StepSeconds(float(recorder->stuckSeconds) - 1.0f);
    EXPECT_FALSE(recorder->frozen()) << "a few seconds against something is still play";
    StepSeconds(2.0f);
    ASSERT_TRUE(recorder->frozen());
    ASSERT_EQ(recorder->records.size(), 1u);
    EXPECT_EQ(recorder->records[0].cause, "stuck");
    bool reported = false;
    for (const auto& line : logLines) reported = reported || line.find("is stuck") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(StuckTest, PayingALongBlockOrAPauseIsNotBeingStuck) {
    // 150 nodes at one per secondForHidingNode: longer than the watch's limit.
    PlaceBlock(150, Ahead(1.5f));
    ASSERT_TRUE(StepUntil([&] { return Stopped(); }, 120));
    StepSeconds(float(recorder->stuckSeconds) + 2.0f);
    EXPECT_TRUE(Stopped()) << "still paying";
    Gpm().PauseGame();
    StepSeconds(float(recorder->stuckSeconds) + 2.0f);
    EXPECT_FALSE(recorder->frozen());
    EXPECT_TRUE(recorder->records.empty());
}

} // namespace
