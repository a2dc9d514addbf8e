// Numbered blocks, numbered balls with the magnet pull, background tiles, floating texts and the
// out-of-bounds rule, on the real scene and its templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "field/Background.h"
#include "field/FieldFixture.h"
#include "field/GameCollider.h"
#include "field/TextOnModel.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "support/CaseNames.h"

namespace {

// Away from the head (home at x 0, y -4.5) and from anything the generator lays.
constexpr eng::Vec3 kAside{3.5f, -2.0f, 0};

// Blocks cloned from the generator's template. A block settles its number and creates what the
// tests read of its text during its first step, so tests set the fields first, step once, and only
// then look at it.
class BlockTest : public FieldFixture {
  protected:
    // The number and the flag are written between cloning and the first step. With preset false
    // the given number is only a placeholder that the draw replaces. The returned pointer is plain
    // and must not be used once the block is destroyed.
    PolygoneObstecal* MakeBlock(int number, bool preset, eng::Vec3 at = kAside) {
        eng::GameObject* obj = Spawn(ObjType::polygonObstecal, at);
        auto* block = obj->GetComponent<PolygoneObstecal>();
        block->number = number;
        block->numberSetManually = preset;
        return block;
    }
    static std::string Text(PolygoneObstecal* b) { return b->textOnObj->text; }
    static eng::Color Colour(PolygoneObstecal* b) {
        return b->gameObject->GetComponent<eng::SpriteRenderer>()->color;
    }
};

TEST_F(BlockTest, TakesItsPresetNumberOrDrawsOneFromTheGeneratorsRange) {
    Sp().minNumberOnBlock = 20;
    // The upper end is exclusive: 20 to 24 yields 20, 21, 22 or 23.
    Sp().maxNumberOnBlock = 24;
    std::vector<PolygoneObstecal*> drawn;
    // Enough draws to see both ends of the range: with four equally likely values, the chance that
    // 40 draws miss a given one is 0.75 to the 40th, about 1 in 100,000.
    drawn.reserve(40);
    for (int i = 0; i < 40; ++i)
        drawn.push_back(MakeBlock(1, false, kAside + eng::Vec3{0, float(i) * 0.01f, 0}));
    PolygoneObstecal* preset = MakeBlock(40, true);
    Step(1);
    bool low = false, high = false;
    for (auto* b : drawn) {
        EXPECT_GE(b->number, 20);
        EXPECT_LT(b->number, 24);
        EXPECT_EQ(Text(b), std::to_string(b->number));
        low = low || b->number == 20;
        high = high || b->number == 23;
    }
    EXPECT_TRUE(low && high);
    EXPECT_EQ(preset->number, 40) << "kept although outside the range";
    EXPECT_EQ(Text(preset), "40");
    // The number sits on the block, drawn one step above it.
    EXPECT_EQ(preset->textOnObj->gameObject->Position(), preset->gameObject->Position());
    EXPECT_EQ(preset->textOnObj->sortingOrder,
              preset->gameObject->GetComponent<eng::SpriteRenderer>()->sortingOrder + 1);
}

class BandTest : public BlockTest {
  protected:
    // The band is the number divided by this gap, rounded down: with 5, 11 and 10 fall in band 2,
    // 9 to 5 in band 1, and 4 to 1 in band 0.
    void Configure(SceneConfig& c) override { c.block.numberGapForColor = 5; }
};

TEST_F(BandTest, CountingDownChangesColourAtBandEdgesAndNeverGoesBelowOne) {
    PolygoneObstecal* block = MakeBlock(11, true);
    Step(1);
    const auto& table = block->colorCodes;
    // The start number 11 lies in band 2, so a shorter table would clamp it and hide the first
    // colour change.
    ASSERT_GE(table.size(), 3u);
    std::vector<std::string> texts;
    std::vector<int> bands;
    for (int i = 0; i < 12; ++i) {
        texts.push_back(Text(block));
        const eng::Color c = Colour(block);
        // The band is recovered by looking the shown colour up in the table. A colour that is not
        // in the table leaves -1, which fails the comparison below.
        int band = -1;
        for (size_t k = 0; k < table.size(); ++k)
            if (table[k] == c) band = int(k);
        bands.push_back(band);
        // Decreasing comes after recording, so the lists open with the untouched 11. The eleventh
        // and twelfth calls find the number at 1 and must leave it there, hence the repeated "1".
        block->DecreaseTextOnObj();
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "1"}));
    EXPECT_EQ(bands, (std::vector<int>{2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(block->number, 1);
}

struct ColourCase {
    const char* name;
    int number;
    int band; // -1: the last band of the table
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class BlockColour : public BlockTest, public ::testing::WithParamInterface<ColourCase> {};

// The expected bands follow from a gap of 3: 2 / 3 is 0, 3 / 3 is 1 and 15 / 3 is 5, while 999
// lands far past the table and takes its last colour.
TEST_P(BlockColour, ComesFromTheNumbersBandClampedToTheTable) {
    PolygoneObstecal* block = MakeBlock(GetParam().number, true);
    Step(1);
    // A block never holds less than one node's worth; any number shown still gets a band.
    EXPECT_EQ(block->number, std::max(1, GetParam().number));
    // Given again directly because the first step has raised 0 and -1 to 1. On this path the text
    // shows the number as it is, and only the colour index is clamped.
    block->SetNumberOnBlock(GetParam().number);
    const auto& table = block->colorCodes;
    const size_t band = GetParam().band < 0 ? table.size() - 1 : size_t(GetParam().band);
    EXPECT_EQ(Colour(block), table[band]);
    EXPECT_EQ(Text(block), std::to_string(GetParam().number));
}

INSTANTIATE_TEST_SUITE_P(Block, BlockColour,
                         ::testing::Values(ColourCase{"Zero", 0, 0}, ColourCase{"Two", 2, 0},
                                           ColourCase{"Three", 3, 1}, ColourCase{"Fifteen", 15, 5},
                                           ColourCase{"PastTheTable", 999, -1},
                                           ColourCase{"Negative", -1, 0}),
                         CaseName());

TEST_F(BlockTest, APaidPointPopsTheNumberAndFlashesTheBlockThenItRests) {
    PolygoneObstecal* block = MakeBlock(4, true);
    Step(1);
    eng::SpriteRenderer* flash = block->popFlash.Get();
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->enabled) << "off at rest";
    block->DecreaseTextOnObj();
    // No step has run since the decrease, so the call itself must enlarge the text and switch the
    // flash on; later frames only let them fade.
    EXPECT_GT(block->textOnObj->gameObject->LocalScale().y, 1.2f);
    EXPECT_TRUE(flash->enabled);
    EXPECT_GT(flash->color.a, 0.3f);
    EXPECT_EQ(Colour(block), block->ColorFor(3)) << "the block keeps its band colour";
    // A quarter of a second has to be enough for the scale to return to exactly 1 and the flash to
    // switch off.
    StepSeconds(0.25f);
    EXPECT_EQ(block->textOnObj->gameObject->LocalScale().y, 1.0f);
    EXPECT_FALSE(flash->enabled);
}

TEST_F(BlockTest, RemovesItselfWithItsTextOnceOnly) {
    PolygoneObstecal* paid = MakeBlock(3, true);
    PolygoneObstecal* blasted = MakeBlock(3, true, kAside + eng::Vec3{0, 3, 0});
    Step(1);
    // These handles turn false once their object is gone. They are taken before the removal
    // because the component pointers cannot be followed afterwards.
    const eng::Ref<eng::GameObject> paidObj(paid->gameObject), paidText(paid->textOnObj->gameObject);
    const eng::Ref<eng::GameObject> blastObj(blasted->gameObject), blastText(blasted->textOnObj->gameObject);
    paid->DestroyObj();
    blasted->DestroyObjImmediately();
    // Repeated before any step runs, so the second call meets a block whose removal is already
    // under way and has to do no harm.
    blasted->DestroyObjImmediately(); // the blast and the out-of-bounds check may both reach it
    Step(1);
    EXPECT_FALSE(paidObj);
    EXPECT_FALSE(paidText);
    EXPECT_FALSE(blastObj);
    EXPECT_FALSE(blastText);
}

// --- Hidden blocks flashing in -------------------------------------------------------------------

class BlinkTest : public BlockTest {
  protected:
    // Read from the head at each call, so the ranges below are relative to where the snake is now.
    float HeadY() { return Head().Position().y; }
    // Within 2.8 units above the head's reach, yet clear of it.
    eng::Vec3 InRange() { return {0, HeadY() + 2.4f, 0}; }
    eng::Vec3 OutOfRange() { return {0, HeadY() + 4.0f, 0}; }
    static float Alpha(PolygoneObstecal* b) { return Colour(b).a; }
};

TEST_F(BlinkTest, FlashesInWithTenPassesOnceTheSnakeIsNear) {
    PolygoneObstecal* block = MakeBlock(3, true, OutOfRange());
    // Set before the first step, so the block is already hidden when it is first checked.
    block->isNumberBlinking = true;
    Step(1);
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(Alpha(block), 0.0f) << "hidden while the snake is far";
        ASSERT_EQ(block->textOnObj->color.a, 0.0f);
        Step(1);
    }
    EXPECT_EQ(block->currentNumberOfBlink, 0);

    block->gameObject->SetPosition(InRange());
    std::vector<float> shown;
    std::vector<int> frames;
    // The frame limit makes a block that never finishes fail the checks below instead of looping
    // for ever.
    for (int i = 0; i < 120 && block->isNumberBlinking; ++i) {
        Step(1);
        ASSERT_EQ(block->textOnObj->color.a, Alpha(block)) << "text and block flash together";
        // Compresses the frames into runs: a new entry opens when the opacity changes, and frames
        // counts how long each entry lasted. Entry i then matches pass i.
        if (shown.empty() || shown.back() != Alpha(block)) {
            shown.push_back(Alpha(block));
            frames.push_back(0);
        }
        ++frames.back();
    }
    EXPECT_FALSE(block->isNumberBlinking);
    EXPECT_EQ(block->currentNumberOfBlink, 10);
    // Pass 0 shows 0 (still hidden), then 0.05 and 1 in turn; fully opaque at the end.
    EXPECT_EQ(shown, (std::vector<float>{0, 0.05f, 1, 0.05f, 1, 0.05f, 1, 0.05f, 1, 0.05f, 1}));
    // Stops the test here if the count is off, since the loops below index into frames.
    ASSERT_EQ(frames.size(), 11u);
    // Dim passes 1, 3, 5 hold for 0.1 s and a frame; every other pass for a frame or two.
    for (size_t i : {1u, 3u, 5u}) EXPECT_GE(frames[i], 6) << i;
    // These passes have no hold of their own, so they may last two frames at most, against the six
    // frames that 0.1 s takes at 60 steps a second.
    for (size_t i : {2u, 4u, 6u, 7u, 8u}) EXPECT_LE(frames[i], 2) << i;
    EXPECT_EQ(Colour(block), block->ColorFor(3));
    EXPECT_EQ(block->textOnObj->color, eng::White());
}

TEST_F(BlinkTest, FreezesWhileTheSnakeIsOutOfRange) {
    PolygoneObstecal* block = MakeBlock(3, true, InRange());
    block->isNumberBlinking = true;
    Step(1);
    // Stops partway through the ten passes, so there is flashing left both to freeze and to
    // resume.
    for (int i = 0; i < 60 && block->currentNumberOfBlink < 4; ++i) Step(1);
    ASSERT_EQ(block->currentNumberOfBlink, 4);
    block->gameObject->SetPosition(OutOfRange());
    // The state is sampled two frames after the move, so that anything already due in the frame of
    // the move is not mistaken for flashing out of range.
    Step(2);
    const float frozen = Alpha(block);
    const int pass = block->currentNumberOfBlink;
    // 40 frames are about 0.67 s, far longer than the 0.1 s dim hold, so a wait still running
    // cannot explain the stillness.
    for (int i = 0; i < 40; ++i) {
        Step(1);
        ASSERT_EQ(Alpha(block), frozen);
        ASSERT_EQ(block->currentNumberOfBlink, pass);
    }
    EXPECT_TRUE(block->isNumberBlinking);
    block->gameObject->SetPosition(InRange());
    // Flashing goes on from the frozen pass, and the total still comes to 10.
    for (int i = 0; i < 60 && block->isNumberBlinking; ++i) Step(1);
    EXPECT_EQ(block->currentNumberOfBlink, 10);
    EXPECT_EQ(Alpha(block), 1.0f);
}

TEST_F(BlinkTest, ATouchedBlockIsShownFullyAtTheNextPass) {
    PolygoneObstecal* block = MakeBlock(3, true, InRange());
    block->isNumberBlinking = true;
    Step(1);
    for (int i = 0; i < 60 && block->currentNumberOfBlink < 2; ++i) Step(1);
    block->isNumberBlinking = false; // the snake starts paying
    // Showing the block fully must not count as a pass, so this number has to be the same at the
    // end.
    const int pass = block->currentNumberOfBlink;
    // The pass after the dim wait of pass 1 (0.1 s and a frame).
    for (int i = 0; i < 9 && Alpha(block) != 1.0f; ++i) Step(1);
    EXPECT_EQ(Alpha(block), 1.0f);
    EXPECT_EQ(block->textOnObj->color.a, 1.0f);
    Step(30);
    EXPECT_EQ(block->currentNumberOfBlink, pass) << "flashes no further";
    EXPECT_EQ(Alpha(block), 1.0f);
}

// --- Balls --------------------------------------------------------------------------------------

class BallTest : public FieldFixture {
  protected:
    // The ball draws its number and gets its text in its first step, so callers step once before
    // reading either.
    NodeIncreaserPowerUp* MakeBall(eng::Vec3 at = kAside) {
        return Spawn(ObjType::increaser, at)->GetComponent<NodeIncreaserPowerUp>();
    }
    // A stand-in for a magnet's attraction area: a trigger on a dynamic body, tagged magnetEffect.
    eng::GameObject* MakeArea(eng::Vec3 at, eng::Vec2 size) {
        eng::GameObject* area = GetScene().CreateObject("MagnetEffect");
        area->SetPosition(at);
        area->AddComponent<eng::Rigidbody2D>();
        auto* box = area->AddComponent<eng::BoxCollider2D>();
        box->size = size;
        // As a trigger the area reports the contact without pushing the ball, so the distances
        // measured come from the pull alone.
        box->isTrigger = true;
        area->AddComponent<GameCollider>()->colliderType = ColliderType::magnetEffect;
        return area;
    }
};

TEST_F(BallTest, DrawsItsNumberFromTheGeneratorsBallRange) {
    Sp().minNumberOnIncreaser = 3;
    // Exclusive at the top, as for blocks: the draws are 3, 4 or 5.
    Sp().maxNumberOnIncreaser = 6;
    std::vector<NodeIncreaserPowerUp*> balls;
    balls.reserve(40);
    for (int i = 0; i < 40; ++i) balls.push_back(MakeBall(kAside + eng::Vec3{0, float(i) * 0.01f, 0}));
    Step(1);
    bool low = false, high = false;
    for (auto* b : balls) {
        ASSERT_GE(b->number, 3);
        ASSERT_LT(b->number, 6);
        EXPECT_EQ(b->textOnObj->text, std::to_string(b->number));
        low = low || b->number == 3;
        high = high || b->number == 5;
    }
    EXPECT_TRUE(low && high);
    NodeIncreaserPowerUp* b = balls.front();
    EXPECT_EQ(b->textOnObj->sortingOrder,
              b->gameObject->GetComponent<eng::SpriteRenderer>()->sortingOrder + 1);
}

struct PullCase {
    const char* name;
    float distance;      // area centre above the ball
    bool areaGoesAtOnce; // the area is removed in the frame of the contact
    int creditedAfter;   // frames after the contact frame (0: in it)
    // Measured at the last frame in which the ball still existed.
    float travelled;     // how far the ball went before it was credited
};
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class MagnetPull : public BallTest, public ::testing::WithParamInterface<PullCase> {};

// The area is placed over the ball in one step, and the ball is then followed until it disappears.
// Contact, pull and credit can all fall in the same frame, so each access to the ball after the
// contact first checks that it still exists.
TEST_P(MagnetPull, PullsTheBallInAndCreditsItOnce) {
    const PullCase& c = GetParam();
    const eng::Vec3 start{3.5f, -6.5f, 0};
    NodeIncreaserPowerUp* ball = MakeBall(start);
    Step(1);
    const int number = ball->number;
    // Read before the area exists, because a ball within reach is credited in the contact frame
    // itself.
    const int length0 = Manager().currentRealSnakeNodes;
    const eng::Ref<eng::GameObject> ballObj(ball->gameObject), textObj(ball->textOnObj->gameObject);
    auto* collider = ball->gameObject->GetComponent<eng::Collider2D>();

    // The box is centred c.distance above the ball and reaches half a unit beyond it, so it
    // touches at once from any distance. For 4 the height is 9: 4.5 down from the centre, 0.5 past
    // the ball.
    eng::GameObject* area = MakeArea(start + eng::Vec3{0, c.distance, 0}, {1.0f, 2 * c.distance + 1.0f});
    Step(1); // the contact
    // The missing ball is tested first, so isPulled is not read from a destroyed object.
    ASSERT_TRUE(!ballObj || ball->isPulled);
    if (ballObj) {
        EXPECT_FALSE(collider->Enabled()) << "the head can no longer collect it";
    }
    if (c.areaGoesAtOnce) eng::Destroy(area);
    eng::Vec3 last = ballObj ? ballObj->Position() : start;
    int frames = 0;
    while (ballObj && frames < 10) {
        // Stored before each step, so after the loop it holds the last position before the credit.
        // In the 4 unit case the contact frame moves the ball 2 and the next frame another 2, and
        // the second step of the loop credits it.
        last = ballObj->Position();
        Step(1);
        ++frames;
    }
    EXPECT_FALSE(ballObj);
    EXPECT_FALSE(textObj);
    EXPECT_EQ(frames, c.creditedAfter);
    EXPECT_NEAR((last - start).Length(), c.travelled, 1e-4f);
    // An exact sum: a ball credited twice, or in the contact frame and again on arrival, would
    // overshoot.
    EXPECT_EQ(Manager().currentRealSnakeNodes, length0 + number);
}

INSTANTIATE_TEST_SUITE_P(
    Ball, MagnetPull,
    ::testing::Values(PullCase{"WithinReach", 0.25f, false, 0, 0.0f},
                      // 2 units a frame: 4 -> 2 -> 0, then credited.
                      PullCase{"OnItsWay", 4.0f, false, 2, 4.0f},
                      // The area expires on the way: credited at once, wherever the ball is.
                      PullCase{"AreaExpires", 4.0f, true, 1, 2.0f}),
    CaseName());

// --- The out-of-bounds rule -----------------------------------------------------------------------

struct BoundsCase {
    const char* name;
    int kind;         // ObjType value, or -1 for a tile, -2 for a floating text
    bool fixedMargin; // the text's 2 units instead of half its height
    // Where this is false, rounding may skip the exact sum, and the test settles for the nearest
    // place that is not below the edge.
    bool exactEdge;   // y + margin can equal the edge exactly in floats
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class OutOfBounds : public FieldFixture, public ::testing::WithParamInterface<BoundsCase> {
  protected:
    eng::GameObject* Make(eng::Vec3 at) {
        const int kind = GetParam().kind;
        // The two negative codes are not ObjType values, so they have to be handled before the
        // cast.
        if (kind == -1) return GetScene().Instantiate(Sp().backgroundTemplate, at);
        if (kind == -2) return GetScene().Instantiate(Gpm().textOnObjOnWorld, at);
        return Spawn(ObjType(kind), at);
    }
};

// Finds the lowest height at which the object must survive, holds it there, then lowers it by a
// hair. Together the two halves pin the comparison as strictly below, with no tolerance.
TEST_P(OutOfBounds, AnObjectGoesInTheFirstFrameItsTopIsStrictlyBelowTheScreen) {
    Step(2);
    const float bottom = Data().bottomScreenBoundry;
    eng::GameObject* obj = Make({2.5f, 0, 0});
    const float margin =
        GetParam().fixedMargin ? TextOnModel::kOutOfBoundryMargin : 0.5f * GameData::SizeOfObj(*obj).y;
    // The top edge (or the text's line 2 units up) exactly on the bottom edge, where floats allow
    // it (they do for margins 0.5, 2 and 8); otherwise the lowest place not below it.
    float y = bottom - margin;
    while (y + margin > bottom) y = std::nextafter(y, -1e9f);
    while (y + margin < bottom) y = std::nextafter(y, 1e9f);
    // The first loop steps down until the top is not above the edge, the second up until it is not
    // below it. For an edge at -8 and a margin of 0.5 that gives y = -8.5, and the sum is -8
    // exactly.
    if (GetParam().exactEdge) {
        ASSERT_EQ(y + margin, bottom);
    }
    obj->SetPosition({2.5f, y, 0});
    const eng::Ref<eng::GameObject> ref(obj);
    Step(5);
    // The edge moves with the camera, so if it had shifted during the five frames the placement
    // would no longer be on it.
    ASSERT_EQ(Data().bottomScreenBoundry, bottom) << "the camera held still";
    EXPECT_TRUE(ref) << "exactly on the edge stays";
    obj->SetPosition({2.5f, y - 0.001f, 0});
    Step(1);
    EXPECT_FALSE(ref);
}

INSTANTIATE_TEST_SUITE_P(
    Field, OutOfBounds,
    ::testing::Values(BoundsCase{"Block", int(ObjType::polygonObstecal), false, false},
                      BoundsCase{"Ball", int(ObjType::increaser), false, false},
                      BoundsCase{"LiquidPowerUp", int(ObjType::liquidPowerUP), false, true},
                      BoundsCase{"Bomb", int(ObjType::bomb), false, true},
                      BoundsCase{"GameKiller", int(ObjType::gameKiller), false, false},
                      BoundsCase{"Tile", -1, false, true}, BoundsCase{"FloatingText", -2, true, true}),
    CaseName());

// --- Tiles and floating texts ---------------------------------------------------------------------

struct TileCase {
    const char* name;
    bool byGameOver; // otherwise it scrolls out below the screen
};
void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class TileRemoval : public FieldFixture, public ::testing::WithParamInterface<TileCase> {};

// Covers both ways a tile can go and checks that its children go with it. The home tile is watched
// through both, since other code places the camera by it.
TEST_P(TileRemoval, ATileTakesEverythingOnItAndTheHomeTileStays) {
    StartRun();
    Step(1);
    eng::GameObject* tile = Sp().currentBackground.Get();
    ASSERT_NE(tile, nullptr);
    // A ball far above the tile's rows: it would never go by itself.
    eng::GameObject* far = GetScene().Instantiate(Sp().objToSpawn[size_t(ObjType::increaser)],
                                                  tile->Position() + eng::Vec3{0, 100, 0}, tile);
    // Collects all children, the distant ball included, before the removal, when the tile can
    // still be asked for them.
    std::vector<eng::Ref<eng::GameObject>> onTile;
    for (size_t i = 0; i < tile->ChildCount(); ++i) onTile.emplace_back(tile->Child(i));
    ASSERT_GE(onTile.size(), 3u) << "the row marker and the rows' objects";
    const eng::Ref<eng::GameObject> tileRef(tile), farRef(far);
    const eng::Ref<eng::GameObject> home(CameraScript::instance->background);

    if (GetParam().byGameOver) {
        Gpm().InstantGameOver();
        Step(1);
    } else {
        Sp().OnGameOver(); // no new rows: the camera is moved by hand
        eng::GameObject* cam = CameraScript::instance->gameObject;
        // A lift of 40 takes the screen past the tile, but the ball 100 units above the tile is
        // still higher than the bottom edge, so only the tile's removal can explain its loss.
        cam->SetPosition(cam->Position() + eng::Vec3{0, 40, 0});
        Step(2);
    }
    EXPECT_FALSE(tileRef);
    EXPECT_FALSE(farRef);
    for (auto& r : onTile) EXPECT_FALSE(r);
    ASSERT_TRUE(home) << "the home tile is the camera's home: it never goes";
    EXPECT_TRUE(home->GetComponent<Background>()->isHomeTile);
}

INSTANTIATE_TEST_SUITE_P(Field, TileRemoval,
                         ::testing::Values(TileCase{"AtGameOver", true}, TileCase{"ScrolledOut", false}),
                         CaseName());

TEST_F(FieldFixture, AFloatingTextRemovesItselfAtGameOverAndTracesIt) {
    eng::TextMesh* text = Gpm().InstantiateTextOnObjOnWorld({1, 1, 0});
    ASSERT_NE(text, nullptr);
    // The trace lines end with the object's name, so a name of its own lets the log checks find
    // this text's lines.
    text->gameObject->name = "Points";
    const eng::Ref<eng::GameObject> ref(text->gameObject);
    Step(1);
    // Shows that the text survives an ordinary frame, so its disappearance below is due to the
    // game over.
    ASSERT_TRUE(ref);
    Gpm().InstantGameOver();
    Step(1);
    EXPECT_FALSE(ref);
    // Both trace lines are matched literally, braces and dots included, so a change to their
    // wording breaks this test.
    EXPECT_TRUE(Logged("{{{{{{{{{{{in game over ....Points"));
    EXPECT_TRUE(Logged("}}}}}}}}}}}in game over ....Points"));
}

} // namespace
