// The snake's length on the real scene and physics: the pool and the drawn count, balls, paying a
// block node by node, safe mode, and the settings' validation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameScene.h"
#include "app/SceneConfig.h"
#include "audio/SoundManager.h"
#include "field/CameraScript.h"
#include "field/GameCollider.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "powerups/GameKillerPowerUP.h"
#include "powerups/MagnetEffect.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "snake/SnakeFixture.h"
#include "support/GameFixture.h"
#include "support/CaseNames.h"

namespace {

class LengthTest : public SnakeFixture {
  protected:
    // Counts the enabled renderers themselves instead of reading currentSnakeNodeVisible, so a
    // test can hold the manager's own count against what is really drawn.
    int DrawnNodes() {
        int n = 0;
        for (const auto& sr : Manager().nodeSpriteRenderers) n += sr->enabled ? 1 : 0;
        return n;
    }
};

// --- Pool and balls -------------------------------------------------------------------------

class PoolTest : public LengthTest {
  protected:
    // The length of 30 is above the pool of 20, so here the pool limits what is drawn while the
    // length still counts in full.
    void Configure(SceneConfig& c) override {
        c.snakeManager.totalSnkaeNodesVisibleInScreen = 20;
        c.snakeManager.visibleSnakeNodes = 30;
    }
};

TEST_F(PoolTest, ARunStartDrawsOneLessThanThePoolAndABallFillsIt) {
    StartRun();
    EXPECT_EQ(Manager().PoolSize(), 20);
    EXPECT_EQ(DrawnNodes(), 19);
    EXPECT_EQ(Manager().currentSnakeNodeVisible, 19);
    EXPECT_EQ(Manager().currentRealSnakeNodes, 30);
    EXPECT_EQ(HeadText(), "30");
    for (int i = 0; i < 19; ++i) EXPECT_TRUE(Manager().nodeSpriteRenderers[size_t(i)]->enabled) << i;

    Step(1);
    auto* ball =
        Place<NodeIncreaserPowerUp>("Ball", ColliderType::ballIncreaser, Ahead(1.2f), {0.6f, 0.6f}, true);
    // The ball's 5 goes to the length in full, 30 to 35, but only one pool node is still hidden,
    // so the drawn count rises by one, 19 to 20.
    ball->number = 5;
    const eng::Ref<eng::GameObject> ballObj(ball->gameObject);
    ASSERT_TRUE(StepUntil([&] { return !ballObj; }, 60));
    EXPECT_EQ(DrawnNodes(), 20);
    EXPECT_EQ(Manager().currentSnakeNodeVisible, 20);
    EXPECT_EQ(Manager().currentRealSnakeNodes, 35);
    EXPECT_EQ(HeadText(), "35");
}

// No step runs between the game over and the checks: the nodes are hidden and both counts cleared
// inside InstantGameOver itself, not by a later frame.
TEST_F(LengthTest, GameOverHidesEveryNodeAndZeroesBothCounts) {
    StartRun();
    Step(5);
    Gpm().InstantGameOver();
    EXPECT_EQ(DrawnNodes(), 0);
    EXPECT_EQ(Manager().currentSnakeNodeVisible, 0);
    EXPECT_EQ(Manager().currentRealSnakeNodes, 0);
}

// No run is started here, so the whole pool has to exist as soon as the scene is up. The first
// node is measured against the head, each later one against the node before it.
TEST_F(LengthTest, NodesHangBelowTheHeadNamedAndLinkedInOrder) {
    const auto& nodes = Manager().snakeNodes;
    ASSERT_EQ(int(nodes.size()), config.snakeManager.totalSnkaeNodesVisibleInScreen);
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->name, "SnakeNode" + std::to_string(i));
        EXPECT_EQ(nodes[i]->Parent(), Manager().gameObject);
        EXPECT_FLOAT_EQ(nodes[i]->Position().x, HeadPos().x);
        const float above = i == 0 ? HeadPos().y : nodes[i - 1]->Position().y;
        EXPECT_LT(nodes[i]->Position().y, above);
    }
}

// --- Paying a block -------------------------------------------------------------------------

struct PayCase {
    const char* name;
    int pool;
    int length; // R
    int block;  // B
    // The head's text after each change, one entry for each node paid; a length of 10 against a
    // block of 4 gives 9, 8, 7, 6.
    std::vector<std::string> headTexts;
    // The block's number read in the same frames as headTexts, so both lists have the same length.
    // A block that is paid off still reads 1 at its last entry, since its number is not taken down
    // to 0: 4 gives 3, 2, 1, 1.
    std::vector<int> blockNumbers;
    bool destroyed;
    bool gameOver;
    int drawnAfter;
};
void PrintTo(const PayCase& c, std::ostream* os) { *os << c.name; }

class Paying : public LengthTest, public ::testing::WithParamInterface<PayCase> {
  protected:
    void Configure(SceneConfig& c) override {
        c.snakeManager.totalSnkaeNodesVisibleInScreen = GetParam().pool;
        c.snakeManager.visibleSnakeNodes = GetParam().length;
    }
};

TEST_P(Paying, ABlockIsPaidNodeByNodeAtTheSetInterval) {
    const PayCase& c = GetParam();
    StartRun();
    Step(1);
    const int score0 = Score();
    PolygoneObstecal* block = PlaceBlock(c.block, Ahead(2));
    const eng::Ref<eng::GameObject> blockObj(block->gameObject);
    const eng::Ref<eng::ParticleSystem> big(Manager().bigParticalSystem);

    std::vector<std::string> texts;
    std::vector<int> numbers;
    std::vector<double> times;
    bool burstAndLouderWithDestroy = false;
    int louderBefore = LiveClips(Sounds::blockCollisionLouder);
    // The head needs some frames to reach the block, and isHideSnakeRunning is false until then;
    // without this flag the loop would stop in its first frame.
    bool started = false;
    for (int frame = 0; frame < 240; ++frame) {
        const std::string before = HeadText();
        const bool existed = bool(blockObj);
        Step(1);
        // A changed head text marks a payment. The loop looks once a frame, so two nodes paid in
        // one frame would leave a gap in the texts and fail the comparison. A block already gone
        // would record -1, so the block has to outlive the frame of its last payment.
        if (HeadText() != before) {
            texts.push_back(HeadText());
            numbers.push_back(blockObj ? blockObj->GetComponent<PolygoneObstecal>()->number : -1);
            times.push_back(eng::Time::Now());
        }
        // Looks only at the one frame in which the block disappears: the burst and the louder clip
        // have to be there in that frame, not some time later.
        if (existed && !blockObj)
            burstAndLouderWithDestroy =
                big->IsPlaying() && LiveClips(Sounds::blockCollisionLouder) > louderBefore;
        started = started || Manager().isHideSnakeRunning;
        if (started && !Manager().isHideSnakeRunning) break;
    }
    ASSERT_TRUE(started);
    Step(3);
    EXPECT_EQ(texts, c.headTexts);
    EXPECT_EQ(numbers, c.blockNumbers);
    const float interval = config.snakeManager.secondForHidingNode;
    // A wait can end only on a frame, so a gap may run past the interval by less than one frame of
    // 1/60 s; the 1e-6 covers rounding. A case with a single payment checks nothing here.
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], interval - 1e-6) << i;
        EXPECT_LT(times[i] - times[i - 1], interval + 1.0 / 60.0) << i;
    }
    EXPECT_EQ(Score() - score0, int(c.headTexts.size())) << "one point per node paid";
    EXPECT_EQ(!blockObj, c.destroyed);
    if (c.destroyed) {
        EXPECT_TRUE(burstAndLouderWithDestroy) << "the big burst and the louder clip";
    } else {
        EXPECT_EQ(blockObj->GetComponent<PolygoneObstecal>()->number, c.blockNumbers.back());
    }
    EXPECT_EQ(Gpm().isGameOver, c.gameOver);
    EXPECT_EQ(DrawnNodes(), c.drawnAfter);
    // Whatever ended the payment, everything is back at rest.
    EXPECT_FALSE(Manager().isHideSnakeRunning);
    // These hold for the game-over cases too: the stop flag is cleared and the speed is above zero
    // even when the last node went.
    EXPECT_FALSE(Stopped());
    EXPECT_GT(Gpm().speed, 0.0f);
    EXPECT_EQ(Manager().gameObject->LocalPosition(),
              (eng::Vec3{Manager().originalPos.x, Manager().originalPos.y, 0}));
    EXPECT_EQ(Head().snakeHeadVisual->Position(), HeadPos());
}

INSTANTIATE_TEST_SUITE_P(
    SnakeManager, Paying,
    ::testing::Values(PayCase{"R10Block4", 25, 10, 4, {"9", "8", "7", "6"}, {3, 2, 1, 1}, true, false, 6},
                      // The last node goes: game over, and the block keeps what it still shows.
                      PayCase{"R3Block5", 25, 3, 5, {"2", "1", "0"}, {4, 3, 2}, false, true, 0},
                      // Exactly paid by the last node: game over, and the block is destroyed.
                      PayCase{
                          "R5Block5", 25, 5, 5, {"4", "3", "2", "1", "0"}, {4, 3, 2, 1, 1}, true, true, 0},
                      // More length than drawn nodes: paying 3 hides none of the 19.
                      PayCase{"R25Drawn19Block3", 20, 25, 3, {"24", "23", "22"}, {2, 1, 1}, true, false, 19},
                      // A block made with 0 (the generator's draws for a one-node snake) costs one node;
                      // read as a ball it would hold the head still for ever.
                      PayCase{"R10Block0", 25, 10, 0, {"9"}, {1}, true, false, 9}),
    CaseName());

class SlideOffTest : public LengthTest {
  protected:
    void Configure(SceneConfig& c) override { c.snakeManager.visibleSnakeNodes = 10; }
};

TEST_F(SlideOffTest, SlidingOffEndsThePaymentAndTouchingAgainPaysFromWhatIsLeft) {
    StartRun();
    Step(1);
    // The head's centre 0.1 inside the block's left edge: a short slide left takes it off.
    const eng::Vec2 size{1.6f, 1.0f};
    // The block's centre lies 0.8 - 0.1 = 0.7 to the right of the head, so its left edge is 0.1 to
    // the left of the head's centre.
    const eng::Vec3 at = Ahead(2) + eng::Vec3{size.x / 2 - 0.1f, 0, 0};
    PolygoneObstecal* block = PlaceBlock(9, at, size);
    const eng::Ref<eng::GameObject> blockObj(block->gameObject);
    eng::Input::SetFinger(0, true, {270, 300});
    ASSERT_TRUE(StepUntil([&] { return block->number == 6; }, 120)) << "three nodes paid";
    // Clear of the block by 0.1 beyond the head's radius, in one step.
    const float slide = 0.1f + Head()._sizeOfObj.x / 2 + 0.1f;
    // Turns the world distance into finger pixels for one step of 1/60 s: a drag of p pixels moves
    // the head p * slidingSpeed / 60, so the slide is multiplied by 60 and divided by the speed.
    // Left is the smaller x.
    const eng::Vec2 moved{270 - slide * 60 / Head().slidingSpeed, 300};
    eng::Input::SetFinger(0, true, moved);
    Step(1);
    eng::Input::SetFinger(0, false, moved); // lifted where it stopped: no further movement
    Step(1);                                // the physics notices the separation in the following step
    EXPECT_FALSE(Stopped()) << "the contact ended";
    // The routine may still be waiting out its interval when the contact ends, so its flag gets up
    // to 30 frames to clear. It must charge nothing on the way out: the block stays at 6 and the
    // length at 10 - 3 = 7.
    ASSERT_TRUE(StepUntil([&] { return !Manager().isHideSnakeRunning; }, 30));
    Step(2);
    ASSERT_TRUE(blockObj);
    EXPECT_EQ(block->number, 6);
    EXPECT_EQ(Manager().currentRealSnakeNodes, 7);
    EXPECT_EQ(HeadText(), "7");
    const float y = HeadPos().y;
    Step(3);
    EXPECT_GT(HeadPos().y, y) << "the climb resumed";

    // Back under the block: a new payment starts from 6.
    Head().gameObject->SetPosition({at.x, at.y - 1.5f, 0});
    // The first node is paid on the touch itself, with no interval before it: in the frame that
    // finds the head stopped, the block has gone from 6 to 5 and the length from 7 to 6.
    ASSERT_TRUE(StepUntil([&] { return Stopped(); }, 60));
    EXPECT_EQ(block->number, 5);
    EXPECT_EQ(Manager().currentRealSnakeNodes, 6);
}

// --- Safe mode ------------------------------------------------------------------------------

struct SafeCase {
    const char* name;
    bool viaContinue; // the continue grace; otherwise a liquid power-up's safe mode
    // Points for the whole block of 12, given at once: all 12 outside the continue grace, 0 inside
    // it.
    int scoreGain;
};
void PrintTo(const SafeCase& c, std::ostream* os) { *os << c.name; }

class SafeModeBlocks : public LengthTest, public ::testing::WithParamInterface<SafeCase> {};

TEST_P(SafeModeBlocks, ABlockGoesAtOnceAndScoresOutsideTheContinueGrace) {
    const SafeCase& c = GetParam();
    StartRun();
    Step(1);
    if (c.viaContinue) {
        // The menu's continue action: isGameOver cleared, then the continue.
        Gpm().isGameOver = false;
        Gpm().CallContinueGame();
        ASSERT_TRUE(Gpm().isContinueGame);
    } else {
        Gpm().runningRoutines.push_back(Gpm().StartRoutine(Gpm().AfterContinueSafeMode(10, 5)));
        ASSERT_FALSE(Gpm().isContinueGame);
    }
    // Both ways in set this flag; the two cases differ in isContinueGame, and with it in the
    // score.
    ASSERT_TRUE(Gpm().isAfterGameContinueEffect);
    Step(1);
    const int score0 = Score();
    // The block of 12 is more than a continue length of 5 could pay, so a node-by-node payment
    // would end the run; the block going with the length unchanged shows that nothing was charged.
    PolygoneObstecal* block = PlaceBlock(12, Ahead(2));
    const eng::Ref<eng::GameObject> blockObj(block->gameObject);
    ASSERT_TRUE(StepUntil([&] { return !blockObj; }, 60));
    EXPECT_EQ(Score() - score0, c.scoreGain);
    EXPECT_TRUE(Logged("3.1:start: call AfterBlockDestroy."));
    Step(2);
    EXPECT_TRUE(Logged("3.1:end: AfterBlockDestroy"));
    const SnakeManagerSettings& lengths = config.snakeManager;
    EXPECT_EQ(Manager().currentRealSnakeNodes,
              c.viaContinue ? lengths.visibleSnakeNodesOnContinueGame : lengths.visibleSnakeNodes)
        << "the length does not change";
    EXPECT_FALSE(Stopped());
    const float y = HeadPos().y;
    Step(2);
    EXPECT_GT(HeadPos().y, y);
}

INSTANTIATE_TEST_SUITE_P(SnakeManager, SafeModeBlocks,
                         ::testing::Values(SafeCase{"InTheContinueGrace", true, 0},
                                           SafeCase{"AfterTheGrace", false, 12}),
                         CaseName());

TEST_F(LengthTest, AContinueRedrawsTheContinueLengthWhiteAndBlinksUntilSafeModeEnds) {
    StartRun();
    Step(1);
    Gpm().isGameOver = false;
    Gpm().CallContinueGame();
    EXPECT_EQ(Manager().currentRealSnakeNodes, 5);
    EXPECT_EQ(Manager().currentSnakeNodeVisible, 5);
    EXPECT_EQ(DrawnNodes(), 5);
    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i) {
        Step(1);
        alphas.push_back(Manager().nodeSpriteRenderers[0]->color.a);
        EXPECT_EQ(Head()._spriteRenderer->color.a, alphas.back()) << "head and nodes blink together";
    }
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_NE(alphas[i], alphas[i - 1]);
    // The 0.2 s past the effect time makes sure safe mode is over; the nodes must then be plain
    // white again, with no half-faded alpha left from the blink.
    StepSeconds(config.gamePlayManager.effectTimeForContinueGame + 0.2f);
    EXPECT_FALSE(Gpm().isAfterGameContinueEffect);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Manager().nodeSpriteRenderers[size_t(i)]->color, eng::White()) << i;
}

// --- Credits and debits that meet ------------------------------------------------------------

class MeetingTest : public LengthTest {
  protected:
    void Configure(SceneConfig& c) override { c.snakeManager.visibleSnakeNodes = 10; }
};

// The length ends at 10 + 5 - 4 = 11. A payment that worked from a length read at its start would
// finish at 6 and lose the ball's 5.
TEST_F(MeetingTest, ABallPulledInWhileABlockIsPaidCountsToo) {
    StartRun();
    Step(1);
    // A magnet first: its area then rides ahead of the head.
    GetScene().Instantiate(MakeMagnetPrefab(config), Ahead(1.2f));
    ASSERT_TRUE(StepUntil([&] { return MagnetEffect::progressBarNumber != -1; }, 60));
    PolygoneObstecal* block = PlaceBlock(4, Ahead(1.5f));
    const eng::Ref<eng::GameObject> blockObj(block->gameObject);
    ASSERT_TRUE(StepUntil([&] { return Manager().isHideSnakeRunning; }, 60));
    // A ball beside the block, inside the area: pulled in and credited during the payment.
    NodeIncreaserPowerUp* ball = PlaceBall(5, HeadPos() + eng::Vec3{2.5f, 1.5f, 0});
    const eng::Ref<eng::GameObject> ballObj(ball->gameObject);
    ASSERT_TRUE(StepUntil([&] { return !ballObj; }, 30));
    // Guards the test's own timing: had the payment ended first, the sums below would still hold
    // without the two ever having met.
    EXPECT_TRUE(Manager().isHideSnakeRunning) << "the ball came in while the block was paid";
    ASSERT_TRUE(StepUntil([&] { return !Manager().isHideSnakeRunning; }, 120));
    EXPECT_FALSE(blockObj) << "all four paid";
    EXPECT_EQ(Manager().currentRealSnakeNodes, 11);
    EXPECT_EQ(HeadText(), "11");
    EXPECT_EQ(Manager().currentSnakeNodeVisible, 11);
    EXPECT_EQ(DrawnNodes(), 11) << "the drawn body matches the length";
}

TEST_F(MeetingTest, AContinueAfterTheGameKillerDrawsOnlyTheContinueLength) {
    StartRun();
    Step(1);
    // Ten nodes are drawn before the killer, so extra ones left on after the game over would push
    // the count at the end above the 5 of the continue.
    ASSERT_EQ(DrawnNodes(), 10);
    Place<GameKillerPowerUP>("Killer", ColliderType::gameKiller, Ahead(1.2f), {0.8f, 0.8f}, true);
    ASSERT_TRUE(StepUntil([&] { return Gpm().isGameOver; }, 60));
    StepSeconds(0.5f);
    Gpm().isGameOver = false;
    Gpm().CallContinueGame();
    Step(1);
    EXPECT_EQ(HeadText(), "5");
    EXPECT_EQ(Manager().currentSnakeNodeVisible, 5);
    EXPECT_EQ(DrawnNodes(), 5);
}

// --- Settings -------------------------------------------------------------------------------

struct BadSetting {
    const char* name;
    const char* toml;
    // The dotted section and key that the first error has to contain, so that a refusal for some
    // other reason does not pass.
    const char* key;
};
void PrintTo(const BadSetting& c, std::ostream* os) { *os << c.name; }

class SnakeSettingsValidation : public ::testing::TestWithParam<BadSetting> {};

TEST_P(SnakeSettingsValidation, ABadValueIsRefusedNamingItsKey) {
    SceneConfig config;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseSceneConfig(GetParam().toml, "scene.toml", config, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(GetParam().key), std::string::npos) << errors.front();
}

// Each text holds a single setting, so the first error can be put down to it. An unknown key is
// refused as well, since ignoring it would leave the default in force with no warning.
INSTANTIATE_TEST_SUITE_P(
    SnakeManager, SnakeSettingsValidation,
    ::testing::Values(
        BadSetting{"PoolOfOne", "[SnakeManager]\ntotalSnkaeNodesVisibleInScreen = 1\n",
                   "SnakeManager.totalSnkaeNodesVisibleInScreen"},
        BadSetting{"NoWaitBetweenNodes", "[SnakeManager]\nsecondForHidingNode = 0.0\n",
                   "SnakeManager.secondForHidingNode"},
        BadSetting{"NoLength", "[SnakeManager]\nvisibleSnakeNodes = 0\n", "SnakeManager.visibleSnakeNodes"},
        BadSetting{"TextGapOfTwo", "[Snake]\ntextGap = [0.0, 1.0]\n", "Snake.textGap"},
        BadSetting{"OvershootingFollow", "[Snake]\nfollowingSpeed = 61.0\n", "Snake.followingSpeed"},
        BadSetting{"NoHead", "[SnakeTemplates]\nsnakeHeadSize = 0.0\n", "SnakeTemplates.snakeHeadSize"},
        BadSetting{"NarrowWorld", "[CameraScript]\nbackgroundWidth = 0.0\n", "CameraScript.backgroundWidth"},
        BadSetting{"UnknownKey", "[SnakeManager]\npoolSize = 20\n", "SnakeManager.poolSize"}),
    CaseName());

TEST(SnakeSettingsShipped, TheShippedValuesLoad) {
    SceneConfig config;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", config, errors))
        << (errors.empty() ? "" : errors.front());
    EXPECT_GE(config.snakeManager.totalSnkaeNodesVisibleInScreen, 20);
    // Exact values, so a change to the shipped lengths has to be made here too. A start length of
    // 14 under a pool of at least 20 is drawn whole.
    EXPECT_EQ(config.snakeManager.visibleSnakeNodes, 14);
    EXPECT_EQ(config.snakeManager.visibleSnakeNodesOnContinueGame, 5);
}

} // namespace
