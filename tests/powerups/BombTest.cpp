// The bomb: the pickup turning into a blast area ahead of the head, the area's life, the blocks it
// destroys with their score and bursts, and the clean-up at game over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "field/FieldFixture.h"
#include "field/ScreenShake.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "powerups/BombEffect.h"
#include "powerups/BombPartical.h"
#include "support/CaseNames.h"

namespace {

// Steps the scene frame by frame and checks what a bomb leaves behind in the objects, the log, the
// score and the sounds. Tests either lay a pickup for the head to take or call MakeArea to start a
// blast at once as a child of the head. SetUp subscribes to score changes, so deltas holds the
// size of each change since the last ResetScoreLog. Objects that may vanish during a step are
// watched through eng::Ref, which tests false once they are gone.
class BombTest : public FieldFixture {
  protected:
    void SetUp() override {
        FieldFixture::SetUp();
        // The callback gets no amount, so it takes the difference from the last score seen: a
        // score going 0, 4, 11 logs 4 and then 7.
        _scores = GameData::scoreChangedEvent.Subscribe([this] {
            deltas.push_back(Data().score - _lastScore);
            _lastScore = Data().score;
        });
    }
    void TearDown() override {
        // The callback captures this and reads Data(), so it is dropped before the base fixture is
        // torn down.
        _scores.Reset();
        FieldFixture::TearDown();
    }
    // Moves the baseline as well as emptying the log, so points scored before this call can't leak
    // into the next delta.
    void ResetScoreLog() {
        deltas.clear();
        _lastScore = Data().score;
    }

    // Reads the area's prefab from a live pickup. The probe is spawned at y -1000, far from the
    // head, and the reference is copied out before the probe is destroyed.
    eng::PrefabRef AreaTemplate() {
        eng::GameObject* probe = Spawn(ObjType::bomb, {0, -1000, 0});
        eng::PrefabRef t = probe->GetComponent<Bomb>()->bombEffect;
        eng::Destroy(probe);
        return t;
    }
    eng::GameObject* MakeArea() {
        const eng::Vec3 h = Head().Position();
        return GetScene().Instantiate(AreaTemplate(), {h.x, h.y + Bomb::kEffectSpawnHeight, h.z}, &Head());
    }
    PolygoneObstecal* MakeBlock(int number, eng::Vec3 at) {
        auto* block = Spawn(ObjType::polygonObstecal, at)->GetComponent<PolygoneObstecal>();
        block->number = number;
        block->numberSetManually = true;
        return block;
    }

    std::vector<int> deltas;

  private:
    eng::Subscription _scores;
    int _lastScore = 0;
};

TEST_F(BombTest, TheHeadTurnsThePickupIntoAnAreaRidingAheadOfIt) {
    StartRun();
    Step(1);
    eng::GameObject* pickup = Spawn(ObjType::bomb, Head().Position() + eng::Vec3{0, 1.2f, 0});
    const eng::Ref<eng::GameObject> pickupRef(pickup);
    for (int i = 0; i < 60 && pickupRef; ++i) Step(1);
    ASSERT_FALSE(pickupRef) << "collected";
    EXPECT_EQ(CountLogged("Bomb Collect."), 1);
    EXPECT_EQ(LiveClips(Sounds::powerUpCollect), 0) << "touching the pickup plays no sound";
    EXPECT_EQ(LiveClips(Sounds::bombBlast), 0);

    eng::GameObject* area = GetScene().Find("BombEffect");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Parent(), &Head());
    // The target is worked out again from the head after each step, so the check holds while the
    // head moves: with the head at y 5 the area must be at y 7 in that same frame.
    for (int i = 0; i < 10; ++i) {
        Step(1);
        const eng::Vec3 ahead = Head().Position() + eng::Vec3{0, 2, 0};
        ASSERT_EQ(area->Position(), ahead) << "frame " << i;
    }
}

TEST_F(BombTest, TheAreaLivesItsLifeTimeThenGoes) {
    const eng::Ref<eng::GameObject> area(MakeArea());
    const float life = area->GetComponent<BombEffect>()->lifeTime;
    // The two waits bracket the end by 0.1 s: a life of 1 s is checked at 0.9 s and 1.1 s, so a
    // frame of rounding doesn't decide the result.
    StepSeconds(life - 0.1f);
    EXPECT_TRUE(area);
    StepSeconds(0.2f);
    EXPECT_FALSE(area);
}

TEST_F(BombTest, TheBlastIsAnimatedOpeningChurningAndFadingWhileItsTriggerKeepsItsShape) {
    const eng::Ref<eng::GameObject> area(MakeArea());
    const float life = area->GetComponent<BombEffect>()->lifeTime;
    Step(1);
    eng::GameObject* visual = area->FindChild("Visual");
    ASSERT_NE(visual, nullptr);
    auto* sprite = visual->GetComponent<eng::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_LT(visual->LocalScale().x, 0.7f) << "it bursts open from small";
    // Lets the opening pass first, or its small scales would pull down the minimum taken below.
    StepSeconds(0.3f);
    std::vector<float> scales;
    for (int i = 0; i < 12; ++i) {
        Step(1);
        scales.push_back(visual->LocalScale().x);
    }
    const auto [lo, hi] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_GT(*lo, 0.85f);
    EXPECT_GT(*hi - *lo, 0.03f) << "it churns rather than standing still";
    EXPECT_EQ(area->LocalScale(), (eng::Vec3{1, 1, 1})) << "the trigger's object is never scaled";
    // Takes off the 0.3 s wait, about 0.2 s for the twelve sampled frames and a 0.1 s margin. With
    // a life of 1 s this waits 0.4 s and looks at the sprite shortly before the area goes.
    StepSeconds(life - 0.3f - 0.2f - 0.1f);
    ASSERT_TRUE(area);
    EXPECT_LT(sprite->color.a, 0.7f) << "it fades out at the end of its life";
}

struct BlastCase {
    const char* name;
    bool isFirstBomb;
    int clips; // blast sounds for three blocks
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const BlastCase& c, std::ostream* os) { *os << c.name; }

class Blast : public BombTest, public ::testing::WithParamInterface<BlastCase> {
  protected:
    void Configure(SceneConfig& c) override { c.bombEffect.isFirstBomb = GetParam().isFirstBomb; }
};

TEST_P(Blast, DestroysEveryBlockItTouchesEachScoringItsNumber) {
    Step(1);
    const eng::Vec3 at = Head().Position() + eng::Vec3{0, 3.3f, 0}; // just above the area's centre line
    PolygoneObstecal* a = MakeBlock(4, at + eng::Vec3{-1.9f, 0, 0});
    PolygoneObstecal* b = MakeBlock(7, at);
    PolygoneObstecal* c = MakeBlock(12, at + eng::Vec3{1.9f, 0, 0});
    b->isNumberBlinking = true; // hidden blocks are blasted like any other
    PolygoneObstecal* clear = MakeBlock(5, at + eng::Vec3{0, 3, 0});
    // The positions are read after this step and copied, because the bursts are compared with them
    // once the blocks are gone.
    Step(1);
    const std::vector<eng::Vec3> places{a->gameObject->Position(), b->gameObject->Position(),
                                        c->gameObject->Position()};
    // The fourth reference is the first block's number text, which must go with its block.
    const eng::Ref<eng::GameObject> refs[] = {a->gameObject, b->gameObject, c->gameObject,
                                              a->textOnObj->gameObject};
    const eng::Ref<eng::GameObject> clearRef(clear->gameObject);
    ResetScoreLog();
    const int length0 = Manager().currentRealSnakeNodes;

    MakeArea();
    // Stops after the step in which the first block goes. The next line then expects the other two
    // blocks and the text to be gone as well, so one block left over for a later frame fails the
    // test.
    for (int i = 0; i < 5 && refs[0]; ++i) Step(1);
    for (auto& r : refs) EXPECT_FALSE(r);
    EXPECT_TRUE(clearRef) << "out of the area's reach";
    // The order in which the blocks are hit doesn't matter here, only that each gives its own
    // change.
    std::sort(deltas.begin(), deltas.end());
    EXPECT_EQ(deltas, (std::vector<int>{4, 7, 12})) << "one score change per block";
    EXPECT_EQ(Data().score, 23);
    EXPECT_EQ(Manager().currentRealSnakeNodes, length0) << "the snake's length is not touched";

    // A playing burst where each block stood.
    std::vector<eng::Vec3> bursts;
    // Find hands back one object by name, so each burst is renamed once counted. Without that the
    // loop would keep finding the same one and never end.
    while (eng::GameObject* o = GetScene().Find("BombPartical")) {
        EXPECT_TRUE(o->GetComponent<eng::ParticleSystem>()->IsPlaying());
        bursts.push_back(o->Position());
        o->name = "counted";
    }
    ASSERT_EQ(bursts.size(), 3u);
    // The three places differ and there are exactly three bursts, so finding every place means one
    // burst for each block.
    for (const eng::Vec3& p : places) EXPECT_NE(std::find(bursts.begin(), bursts.end(), p), bursts.end());
    EXPECT_EQ(LiveClips(Sounds::bombBlast), GetParam().clips);
}

INSTANTIATE_TEST_SUITE_P(Bomb, Blast,
                         ::testing::Values(BlastCase{"FirstBomb", true, 3}, BlastCase{"Silent", false, 0}),
                         CaseName());

struct PaidCase {
    const char* name;
    int pickups; // bombs taken at once: their areas reach the block in the same step
};
void PrintTo(const PaidCase& c, std::ostream* os) { *os << c.name; }

class BlastWhilePaying : public BombTest, public ::testing::WithParamInterface<PaidCase> {};

TEST_P(BlastWhilePaying, ABlockBeingPaidScoresWhatItStillShowsOnce) {
    StartRun();
    Step(1);
    Manager().currentRealSnakeNodes = 20; // enough to pay for a while
    PolygoneObstecal* block = MakeBlock(9, Head().Position() + eng::Vec3{0, 1.6f, 0});
    const eng::Ref<eng::GameObject> blockObj(block->gameObject);
    for (int i = 0; i < 120 && block->number > 7; ++i) Step(1);
    ASSERT_EQ(block->number, 7) << "two nodes paid";
    ResetScoreLog();

    // All the pickups are put on the head before the next step, so with two of them neither area
    // gets a head start on the block.
    for (int i = 0; i < GetParam().pickups; ++i) Spawn(ObjType::bomb, Head().Position());
    int shown = block->number;
    // The number is read before each step and only while the block exists, so shown ends as the
    // value at the start of the step that destroyed it.
    for (int i = 0; i < 10 && blockObj; ++i) {
        shown = block->number;
        Step(1);
    }
    ASSERT_FALSE(blockObj);
    int blasts = 0, blasted = 0;
    // A change of 1 is taken as a node paid in the meantime, and anything else as a blast. Deltas
    // of 1 and 6 give one blast of 6, which must match the last number shown.
    for (int d : deltas)
        if (d != 1) {
            ++blasts;
            blasted = d;
        }
    EXPECT_EQ(blasts, 1);
    EXPECT_EQ(blasted, shown) << "what the block showed when the blast reached it";
    // Two areas may reach the block together, yet it bursts once, while both areas are still in
    // the scene.
    EXPECT_EQ(CountNamed("BombPartical"), 1);
    EXPECT_EQ(CountNamed("BombEffect"), GetParam().pickups);
}

INSTANTIATE_TEST_SUITE_P(Bomb, BlastWhilePaying,
                         ::testing::Values(PaidCase{"OneArea", 1}, PaidCase{"TwoAreas", 2}), CaseName());

TEST_F(BombTest, ABlastShakesTheView) {
    Step(1);
    // Without this check a shake already running would let the last line pass without the blast.
    ASSERT_FALSE(ScreenShake::instance->Shaking());
    const eng::Ref<eng::GameObject> block(
        MakeBlock(3, Head().Position() + eng::Vec3{0, 3.3f, 0})->gameObject);
    Step(1);
    MakeArea();
    for (int i = 0; i < 5 && block; ++i) Step(1);
    ASSERT_FALSE(block);
    EXPECT_TRUE(ScreenShake::instance->Shaking());
}

TEST_F(BombTest, GameOverRemovesPickupsAreasAndBursts) {
    StartRun();
    Step(1);
    const eng::Ref<eng::GameObject> pickup(Spawn(ObjType::bomb, {3, -5, 0}));
    eng::GameObject* areaObj = MakeArea();
    const eng::Ref<eng::GameObject> area(areaObj), second(MakeArea());
    // Made straight from the area's burst prefab, so no block has to be destroyed first.
    const eng::Ref<eng::GameObject> burst(
        GetScene().Instantiate(areaObj->GetComponent<BombEffect>()->bombEffectPartical, {1, 1, 0}));
    Step(1);
    // All four must outlast a normal step, so their absence later is down to the game over.
    ASSERT_TRUE(pickup && area && second && burst);
    Gpm().InstantGameOver();
    Step(1);
    EXPECT_FALSE(pickup);
    EXPECT_FALSE(area);
    EXPECT_FALSE(second);
    EXPECT_FALSE(burst);
    // The pickup was still lying there just before the game over, yet the collect message is
    // expected in the log.
    EXPECT_TRUE(Logged("Bomb Collect."));
}

TEST_F(BombTest, ABurstGoesAfterItsLifeTime) {
    eng::GameObject* areaObj = MakeArea();
    const eng::Ref<eng::GameObject> burst(
        GetScene().Instantiate(areaObj->GetComponent<BombEffect>()->bombEffectPartical, {1, 1, 0}));
    const float life = burst->GetComponent<BombPartical>()->lifeTime;
    StepSeconds(life - 0.1f);
    EXPECT_TRUE(burst);
    StepSeconds(0.2f);
    EXPECT_FALSE(burst);
}

} // namespace
