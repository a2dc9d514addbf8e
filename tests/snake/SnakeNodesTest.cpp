// The body nodes on the real scene: exact spacing in every frame, sideways easing, home at game over.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "snake/SnakeNodes.h"
#include "field/PolygoneObstecal.h"
#include "platform/render/SpriteRenderer.h"
#include "support/GameFixture.h"

namespace {

// Runs the game scene frame by frame and compares each body node with the one it follows. The
// helpers fetch the head, manager and nodes through the singletons on each call, so a test sees
// the state as of the last Step. Node index 0 follows the head and index i follows index i - 1,
// which is the chain the checks walk.
class NodesTest : public GameFixture {
  protected:
    GamePlayManager& Gpm() { return *GamePlayManager::instance; }
    Snake& Head() { return *Snake::instance; }
    SnakeManager& Manager() { return *SnakeManager::instance; }

    // Passes through game over first so the run starts from the reset state. The flag is then
    // cleared by hand, before the start event is raised.
    void StartRun() {
        Gpm().InstantGameOver();
        Gpm().isGameOver = false;
        Gpm().StartPlayModeEvent();
    }
    SnakeNodes& Node(size_t i) { return *Manager().snakeNodes.at(i)->GetComponent<SnakeNodes>(); }
    eng::Vec3 LeaderPos(size_t i) {
        return i == 0 ? Head().gameObject->Position() : Manager().snakeNodes[i - 1]->Position();
    }
};

TEST_F(NodesTest, EachNodeMeasuresItsSpacingFromItsLeaderAndItself) {
    const float gap = config.snakeManager.gapBetweenSnakeNodes;
    const float head = config.snakeTemplates.snakeHeadSize, node = config.snakeTemplates.snakeNodeSize;
    // Head and node differ in size, so the distance between centres is half of each plus the gap.
    EXPECT_NEAR(Node(0).gapBetweenNodes.y, head / 2 + node / 2 + gap, 1e-5f);
    for (size_t i = 1; i < Manager().snakeNodes.size(); ++i) {
        // Two halves of equal nodes add up to one whole node size, so the head's size must not
        // enter here.
        EXPECT_NEAR(Node(i).gapBetweenNodes.y, node + gap, 1e-5f) << i;
        EXPECT_EQ(Node(i).nodeNumber, int(i) + 1);
        EXPECT_EQ(Node(i).leadingNode.Get(), Manager().snakeNodes[i - 1]);
    }
    EXPECT_EQ(Node(0).leadingNode.Get(), Head().gameObject);
}

TEST_F(NodesTest, ClimbingStraightUpEveryNodeIsExactlyOneSpacingBelowItsLeaderInEveryFrame) {
    StartRun();
    // No finger touches the screen in this test, so x has to keep this value in every frame.
    const float x = Head().gameObject->Position().x;
    for (int frame = 0; frame < 90; ++frame) {
        Step(1);
        // Hidden nodes follow too.
        for (size_t i = 0; i < Manager().snakeNodes.size(); ++i) {
            const eng::Vec3 p = Manager().snakeNodes[i]->Position();
            // Compared within the same frame: a node that used its leader's previous height would
            // be off by one frame of climb and fail here.
            ASSERT_NEAR(p.y, LeaderPos(i).y - Node(i).gapBetweenNodes.y, 1e-4f)
                << "frame " << frame << " node " << i;
            ASSERT_FLOAT_EQ(p.x, x) << "frame " << frame << " node " << i;
        }
    }
    // Without this, a snake that never moved would satisfy the loop as well.
    EXPECT_GT(Head().gameObject->Position().y, Head().snakeOriginalPos.y + 5) << "it did climb";
}

TEST_F(NodesTest, ASidewaysMoveEasesDownTheBodyByTheFollowFraction) {
    StartRun();
    Step(2);
    eng::Input::SetFinger(0, true, {270, 300});
    // The finger lands in a frame of its own, so the next position counts as a move from a known
    // point.
    Step(1);
    const eng::Vec2 moved{270 + 60 / Head().slidingSpeed, 300}; // one unit in one step
    eng::Input::SetFinger(0, true, moved);
    Step(1);
    // With the finger up the head's x stays put, so from here the gap changes only through the
    // node's own easing.
    eng::Input::SetFinger(0, false, moved);
    // Each frame closes followingSpeed / 60 of the gap. With a followingSpeed of 15, for example,
    // keep is 0.75 and a gap of 0.8 goes to 0.6, then 0.45.
    const float keep = 1 - Head().followingSpeed / 60.0f;
    float dx = Head().gameObject->Position().x - Manager().snakeNodes[0]->Position().x;
    // The gap must start far above 0.002, or the loop below would check nothing.
    ASSERT_GT(dx, 0.5f);
    int frames = 0;
    while (std::fabs(dx) > 0.002f && frames < 200) {
        Step(1);
        ++frames;
        const float next = Head().gameObject->Position().x - Manager().snakeNodes[0]->Position().x;
        ASSERT_NEAR(next, dx * keep, 1e-4f) << "frame " << frames;
        dx = next;
    }
    EXPECT_LE(std::fabs(dx), 0.002f);
    Step(3);
    const float settled = Head().gameObject->Position().x - Manager().snakeNodes[0]->Position().x;
    // Exact equality is meant: three more frames must not change the gap at all.
    EXPECT_EQ(settled, dx) << "within 0.002 the node stops easing";
    // The move travels down the body as a curve: each node lags the one ahead of it.
    Step(1);
    // The slide went right, so a lagging node has the smaller x; the 1e-6 only absorbs rounding.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_LE(Manager().snakeNodes[i]->Position().x, Manager().snakeNodes[i - 1]->Position().x + 1e-6f);
}

TEST_F(NodesTest, AfterGameOverEveryNodeIsWhereItWasFirstStarted) {
    std::vector<eng::Vec3> first;
    // Recorded before any run starts, so these are the home positions.
    for (const auto& n : Manager().snakeNodes) first.push_back(n->Position());
    StartRun();
    eng::Input::SetFinger(0, true, {270, 300});
    Step(1);
    // Twenty moves of 4 pixels end at x = 350, where the finger is lifted, so the lift adds no
    // slide.
    for (int i = 1; i <= 20; ++i) {
        eng::Input::SetFinger(0, true, {270.0f + float(4 * i), 300});
        Step(1);
    }
    eng::Input::SetFinger(0, false, {350, 300});
    Step(1);
    Gpm().InstantGameOver();
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(Manager().snakeNodes[i]->Position().x, first[i].x, 1e-5f) << i;
        EXPECT_NEAR(Manager().snakeNodes[i]->Position().y, first[i].y, 1e-5f) << i;
        EXPECT_EQ(Node(i).originalPos, first[i]);
    }
}

// A node lagging sideways behind the head may lie over the block the head has just passed: drawn
// over it, the body would look as if it went through the block, so it is drawn underneath; the head
// and its count stay on top.
TEST_F(NodesTest, TheBodyIsDrawnUnderTheBlocksAndTheHeadOverThem) {
    StartRun();
    std::vector<PolygoneObstecal*> blocks;
    // Waits up to 600 frames, ten seconds at 60 a second, and stops at the first frame that has a
    // block.
    for (int i = 0; i < 600 && blocks.empty(); ++i) {
        Step(1);
        GetScene().FindAll(blocks);
    }
    ASSERT_FALSE(blocks.empty()) << "the generator laid no block";
    int lowestBlock = INT32_MAX;
    for (PolygoneObstecal* b : blocks) {
        std::vector<eng::SpriteRenderer*> sprites;
        // A block can draw through child objects too, so the minimum is taken over its whole
        // subtree.
        b->gameObject->GetComponentsInChildren(sprites);
        for (auto* sr : sprites) lowestBlock = std::min(lowestBlock, sr->sortingOrder);
    }
    // If no sprite was found the limit would still be INT32_MAX, and every node would pass the
    // comparison below.
    ASSERT_NE(lowestBlock, INT32_MAX);
    for (size_t i = 0; i < Manager().snakeNodes.size(); ++i) {
        auto* sr = Manager().snakeNodes[i]->GetComponent<eng::SpriteRenderer>();
        ASSERT_NE(sr, nullptr);
        EXPECT_LT(sr->sortingOrder, lowestBlock) << "node " << i;
    }
    EXPECT_GT(Head().snakeHeadVisual->GetComponent<eng::SpriteRenderer>()->sortingOrder, lowestBlock);
}

} // namespace
