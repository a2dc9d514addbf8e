// The row and pattern generator on the real scene: rows per screen, the first step of a run, the
// full-row plan and the patterns, snake-relative numbers, hidden blocks, the power-up schedule and
// queue, the speed step per screen and the one-time ceiling raise, and the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "field/FieldFixture.h"
#include "platform/engine/Random.h"
#include "platform/render/Camera.h"
#include "support/CaseNames.h"

namespace {

// Rows are produced in two ways here: by running the game frame by frame after StartRun, or by
// laying them one at a time with LayRow after StartFieldByHand has set the plan row F. Each laid
// row comes back as a record of its pattern, screen, plan and placed objects, which the tests hold
// against the generator's rules. Those rules hang together: the row number picks the places, the
// plan claims four rows, and the rest take a pattern from the row number. Draws come from the
// shared eng::Random, so tests that need a repeatable sequence seed it first. Configure overrides
// change the scene settings a fixture runs with.
float ScreenTop() {
    const eng::Camera* cam = eng::Camera::Main();
    return cam->ScreenToWorldPoint({0, float(cam->PixelHeight()), 0}).y;
}

// The four rows a plan takes: empty, full, full, empty. With F = 7 these are rows 6, 7, 8 and 9.
bool Claimed(int r, int F) { return r == F - 1 || r == F || r == F + 1 || r == F + 2; }

// --- Rows per screen -------------------------------------------------------------------------

struct ScreenCase {
    const char* name;
    float blockHeight;
    int rowsPerScreen; // 2 x ceil(16 / blockHeight): the fitted camera sees 16 units
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// FieldFixture is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class RowsPerScreen : public FieldFixture, public ::testing::WithParamInterface<ScreenCase> {
  protected:
    void Configure(SceneConfig& c) override { c.block.height = GetParam().blockHeight; }
};

TEST_P(RowsPerScreen, ComeFromTheFittedCameraHeight) {
    // The expected row counts are worked out for a view 16 units high, so this has to hold before
    // the next check means anything.
    EXPECT_NEAR(CameraScript::instance->heightOfCameraInWorld, 16.0f, 1e-3f);
    EXPECT_EQ(Sp().totalRawsInOneScreen, GetParam().rowsPerScreen);
}

// 16 / 1.55 = 10.3, rounded up to 11 and doubled gives 22. The other heights round up to 8, 18 and
// 10 in the same way.
INSTANTIATE_TEST_SUITE_P(Spawner, RowsPerScreen,
                         ::testing::Values(ScreenCase{"Shipped", 1.55f, 22}, ScreenCase{"Tall", 2.1f, 16},
                                           ScreenCase{"Small", 0.9f, 36}, ScreenCase{"Medium", 1.7f, 20}),
                         CaseName());

// --- The first step of a run ------------------------------------------------------------------

class SpawnerTest : public FieldFixture {};

// Checks the state left by the very first step of a real run, then lets the camera climb and
// watches the rows follow it.
TEST_F(SpawnerTest, RunStartLaysATileAboveHomeTwoRowsAndTheFirstSpeedStep) {
    const eng::Vec3 home = CameraScript::instance->background->Position();
    StartRun();
    EXPECT_EQ(Sp().currengtMovingScreen, 1) << "row 0 changes the screen";
    EXPECT_FLOAT_EQ(Gpm().speed, Gpm().startingSpeed + Gpm().speedChangeAtEachScreen);
    EXPECT_EQ(Sp().currentRawNo, 2) << "row 0's bottom edge is below the screen's top: row 1 follows at once";
    // Three unused slots at the head of the table, four places for row 0 and five for row 1, so
    // the cursor stands at 12.
    EXPECT_EQ(Sp().currentPosIndex, 3 + 4 + 5);

    eng::GameObject* tile = Sp().currentBackground.Get();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->name, "Background0");
    EXPECT_FLOAT_EQ(tile->Position().y, home.y + 16.0f - Spawner::kTileOverlap);
    EXPECT_EQ(tile->Parent(), nullptr);
    eng::GameObject* marker = Sp().lastYPosObject.Get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Parent(), tile);
    EXPECT_FALSE(marker->ActiveSelf());
    EXPECT_EQ(marker->LocalPosition(), Sp().positionArray[7]) << "row 1 starts at slot 3 + 4";
    // The marker sits at the centre height of the newest row; half a block height of 1.55 below it
    // is the row's bottom edge, which is what gets compared with the screen's top.
    EXPECT_FLOAT_EQ(Sp().nextSpawningPos, marker->Position().y - 0.5f * 1.55f);

    // Then a row whenever the newest row's bottom edge comes below the screen's top, one a frame.
    int made = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const int before = Sp().currentRawNo;
        Step(1);
        // The counter is read before and after each single frame, so a burst of rows in one frame
        // fails here even if the total looks right.
        ASSERT_LE(Sp().currentRawNo - before, 1) << frame;
        made += Sp().currentRawNo - before;
        ASSERT_LT(ScreenTop() - Sp().nextSpawningPos, 0.2f) << "rows keep up with the camera";
    }
    EXPECT_GE(made, 3);
}

// With F = 0 the plan's leading empty row would be row -1, so the run opens with full rows 0 and
// 1, then empty row 2. Row 3 is unclaimed and divisible by 3, so it gets the block pattern.
TEST_F(SpawnerTest, PlanZeroMakesRowZeroSnakeRelativeAndRowOneFirstScreen) {
    StartFieldByHand(0);
    // Both values are set before any row is laid because the numbers are drawn while a row is
    // being laid.
    Manager().currentRealSnakeNodes = 20;
    Sp().maxNumberOnBlock = 30;
    // Declarators are initialised from left to right, so the rows are laid in the order of their
    // names.
    const Row row0 = LayRow(), row1 = LayRow(), row2 = LayRow(), row3 = LayRow();

    EXPECT_EQ(row0.pattern, PatternType::fullRawWithObstecal);
    // The record keeps the screen from before the row is laid: row 0 reads 0 although laying it
    // raises the counter to 1.
    EXPECT_EQ(row0.screen, 0);
    ASSERT_EQ(row0.Count("block"), 4) << "row 0 has toatlColoumn - 1 places";
    // n = 20, M = 30: the easy block is 5-14, the others 10-29; never a first-screen number.
    int easy = 0;
    for (auto& p : row0.objs) {
        EXPECT_GE(p.number, 5);
        EXPECT_LE(p.number, 29);
        // Only the easy block can fall below 10. It may also draw 10-14, hence at most one rather
        // than exactly one.
        easy += p.number < 10 ? 1 : 0;
    }
    EXPECT_LE(easy, 1);

    EXPECT_EQ(row1.pattern, PatternType::fullRawWithObstecal);
    EXPECT_EQ(row1.screen, 1);
    ASSERT_EQ(row1.Count("block"), 5);
    int ones = 0;
    for (auto& p : row1.objs) {
        EXPECT_GE(p.number, 1);
        EXPECT_LE(p.number, 3);
        ones += p.number == 1 ? 1 : 0;
    }
    EXPECT_GE(ones, 1) << "the easy block is 1";

    EXPECT_EQ(row2.pattern, PatternType::fullEmpty);
    EXPECT_TRUE(row2.objs.empty());
    EXPECT_EQ(row3.pattern, PatternType::RandomPolygonObstacal);
}

// --- Patterns ---------------------------------------------------------------------------------

TEST_F(SpawnerTest, RowsFollowThePlanAndUnclaimedRowsTheirPattern) {
    StartFieldByHand(5);
    const int T = Sp().totalRawsInOneScreen;
    // Forty whole screens, so a new plan is drawn forty times, on the last row of each screen.
    const auto rows = LayRows(40 * T);
    int increaser = 0, empty = 0, plans = 0;
    for (const Row& row : rows) {
        const int r = row.r, F = row.plan;
        SCOPED_TRACE("row " + std::to_string(r) + ", plan " + std::to_string(F));
        ASSERT_EQ(row.places, r % 2 == 0 ? 4 : 5);
        // The last row of a screen draws the next plan. With T = 22, row 21 gives a plan from 32
        // to 43.
        if ((r + 1) % T == 0) {
            ++plans;
            EXPECT_GE(F, r + T / 2);
            EXPECT_LE(F, r + T);
        }
        // The plan is tested before the row number's own pattern: with F = 33, row 33 is full even
        // though 33 is divisible by 3.
        if (r == F || r == F + 1) {
            EXPECT_EQ(row.pattern, PatternType::fullRawWithObstecal);
            EXPECT_EQ(row.Count("block"), row.places);
            EXPECT_EQ(int(row.objs.size()), row.places) << "a full row takes no power-up";
        } else if (r == F - 1 || r == F + 2) {
            EXPECT_EQ(row.pattern, PatternType::fullEmpty);
            EXPECT_TRUE(row.objs.empty());
        } else if (r % 3 == 0) {
            EXPECT_EQ(row.pattern, PatternType::RandomPolygonObstacal);
            EXPECT_GE(row.Count("block"), 1);
            // At least two places stay without a block, which leaves a way through and room for
            // queued power-ups.
            EXPECT_LE(row.Count("block"), row.places - 2);
            EXPECT_EQ(row.Count("ball"), 0);
        } else {
            ASSERT_TRUE(row.pattern == PatternType::RandomIncreaser || row.pattern == PatternType::fullEmpty);
            EXPECT_EQ(row.Count("block"), 0);
            EXPECT_LE(row.Count("ball"), 1);
            if (row.pattern == PatternType::fullEmpty) {
                EXPECT_TRUE(row.objs.empty());
            }
            (row.pattern == PatternType::RandomIncreaser ? increaser : empty)++;
        }
    }
    EXPECT_EQ(plans, 40);
    // Balls or nothing, with equal chance.
    const double share = double(increaser) / double(increaser + empty);
    // The bounds are loose because the share is a random one; over several hundred such rows it
    // stays close to a half.
    EXPECT_GT(share, 0.4);
    EXPECT_LT(share, 0.6);
}

// The old plan F = 21 claims rows 20-23, but row 21 is also the last of its screen and draws a new
// plan before its own pattern is chosen. So only row 20 still follows the old plan.
TEST_F(SpawnerTest, ANewPlanReplacesTheOldOneBeforeItsRowIsTested) {
    const int T = Sp().totalRawsInOneScreen;
    // The row numbers in this test are worked out for 22 rows a screen and mean nothing for
    // another count.
    ASSERT_EQ(T, 22);
    // The old plan would make rows 20-23 empty, full, full, empty.
    StartFieldByHand(T - 1);
    const auto rows = LayRows(T + 2);
    EXPECT_EQ(rows[size_t(T - 2)].pattern, PatternType::fullEmpty) << "still the old plan";
    const int newPlan = rows[size_t(T - 1)].plan;
    // At the earliest 21 + 11 = 32, whose first claimed row is 31, so rows 21 to 23 are all free.
    EXPECT_GE(newPlan, T - 1 + T / 2);
    // Row 21 (21 mod 3 = 0) and rows 22, 23 take their unclaimed patterns.
    EXPECT_EQ(rows[size_t(T - 1)].pattern, PatternType::RandomPolygonObstacal);
    for (int r : {T, T + 1}) {
        const PatternType p = rows[size_t(r)].pattern;
        EXPECT_TRUE(p == PatternType::RandomIncreaser || p == PatternType::fullEmpty) << r;
    }
}

// --- Slots and tiles --------------------------------------------------------------------------

TEST_F(SpawnerTest, RowsWalkTheSlotTableAndANewTileTakesOverWhenItRunsOut) {
    StartFieldByHand(1000); // no plan before row 21
    const eng::Vec3 home = CameraScript::instance->background->Position();
    const auto& slots = Sp().positionArray;
    ASSERT_EQ(slots.size(), 48u);
    // These two repeat the generator's bookkeeping independently: the next free slot, starting
    // past the three unused ones, and the number of tile changes so far.
    int cursor = 3, tileIndex = 0;
    for (int r = 0; r < 21; ++r) {
        const Row row = LayRow();
        const int places = r % 2 == 0 ? 4 : 5;
        // The check runs before a row is laid. Two rows use 9 slots, so after ten rows the cursor
        // is 3 + 45 = 48, past the limit of 47, and row 10 starts a new tile at slot 3. Row 20
        // does the same.
        if (cursor >= int(slots.size()) - 1) {
            cursor = 3;
            ++tileIndex;
        }
        SCOPED_TRACE("row " + std::to_string(r));
        eng::GameObject* tile = Sp().currentBackground.Get();
        ASSERT_NE(tile, nullptr);
        // Tiles are stacked one pitch apart, 16 units less the overlap, and the first one already
        // sits one pitch above home.
        EXPECT_NEAR(tile->Position().y, home.y + float(tileIndex + 1) * (16.0f - Spawner::kTileOverlap),
                    1e-4f);
        EXPECT_EQ(Sp().lastYPosObject->Parent(), tile);
        EXPECT_EQ(Sp().lastYPosObject->LocalPosition(), slots[size_t(cursor)]);
        for (const Placed& p : row.objs) {
            // The half-open range of slots belonging to this row. Getting last back from the
            // search means the object stands on none of them.
            const auto first = slots.begin() + cursor, last = first + places;
            const auto at =
                std::find_if(first, last, [&](eng::Vec3 s) { return (s - p.local).Length() < 1e-4f; });
            EXPECT_NE(at, last) << "placed on one of the row's own slots";
        }
        cursor += places;
        EXPECT_EQ(Sp().currentPosIndex, cursor);
    }
    EXPECT_EQ(tileIndex, 2);
    EXPECT_EQ(Sp().currentBackground->name, "Background1") << "named after the screen it was laid in";
}

class ShortTableTest : public FieldFixture {
  protected:
    // Three unused slots, then room for 4 + 5 + 3 places: the third row runs off the table.
    void Configure(SceneConfig& c) override {
        // Two numbers per slot, so 30 floats make 15 slots.
        c.spawner.positionArrayPairs.assign(size_t(2) * 15, 0.0f);
        // The first number of each pair is set to the slot's index, so the usable slots all
        // differ.
        for (int i = 3; i < 15; ++i) c.spawner.positionArrayPairs[2 * size_t(i)] = float(i);
    }
};

// Rows 0 and 1 leave the cursor at 3 + 4 + 5 = 12. That is below 15 - 1, so row 2 stays on the
// tile and finds only slots 12, 13 and 14 for its four places. Row 3 then starts at slot 3 of a
// new tile and fits all five.
TEST_F(ShortTableTest, ARowThatRunsOffTheTableIsCutAndTheNextRowLaysATile) {
    StartFieldByHand(2); // rows 2 and 3 full
    const Row row0 = LayRow(), row1 = LayRow();
    eng::GameObject* first = Sp().currentBackground.Get();
    const Row row2 = LayRow();
    EXPECT_EQ(row1.pattern, PatternType::fullEmpty);
    EXPECT_EQ(row2.pattern, PatternType::fullRawWithObstecal);
    EXPECT_EQ(row2.Count("block"), 3) << "the fourth place is dropped";
    EXPECT_EQ(Sp().currentBackground.Get(), first);
    const Row row3 = LayRow();
    EXPECT_NE(Sp().currentBackground.Get(), first);
    EXPECT_EQ(row3.Count("block"), 5);
    (void)row0;
}

// --- Numbers ----------------------------------------------------------------------------------

struct DrawCase {
    const char* name;
    // n is the snake's node count and M the block number ceiling, passed to draw in that order.
    int n, M;
    int (*draw)(int, int);
    int lo, hi; // every draw lies in [lo, hi] and both ends occur
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class SnakeRelativeNumbers : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SnakeRelativeNumbers, CoverExactlyTheirRange) {
    const DrawCase& c = GetParam();
    // A fixed seed makes the 4000 draws the same each time, so reaching both ends of the range is
    // not left to luck from one run to the next.
    eng::Random::InitState(99);
    // Start values beyond any expected result, so the first draw replaces both.
    int lo = 1 << 30, hi = -(1 << 30);
    for (int i = 0; i < 4000; ++i) {
        const int v = c.draw(c.n, c.M);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
}

INSTANTIATE_TEST_SUITE_P(Spawner, SnakeRelativeNumbers,
                         ::testing::Values(
                             // n = 8, M = 30.
                             DrawCase{"EasyFirst8", 8, 30, Spawner::EasyBlockOfFirstFullRow, 2, 5},
                             DrawCase{"EasySecond8", 8, 30, Spawner::EasyBlockOfSecondFullRow, 6, 7},
                             DrawCase{"Other8", 8, 30, Spawner::OtherBlockOfFullRow, 4, 29},
                             DrawCase{"Hidden8", 8, 30, Spawner::HiddenBlock, 2, 3},
                             // A one-node snake: the other blocks may show 0.
                             DrawCase{"Other1", 1, 30, Spawner::OtherBlockOfFullRow, 0, 29},
                             DrawCase{"EasyFirst1", 1, 30, Spawner::EasyBlockOfFirstFullRow, 1, 1},
                             // n >= M: the reversed draw answers M, so easy blocks reach M - 1.
                             DrawCase{"EasyFirst40", 40, 30, Spawner::EasyBlockOfFirstFullRow, 10, 29},
                             DrawCase{"EasySecond40", 40, 30, Spawner::EasyBlockOfSecondFullRow, 25, 29},
                             DrawCase{"Other40", 40, 30, Spawner::OtherBlockOfFullRow, 15, 29},
                             DrawCase{"Hidden40", 40, 30, Spawner::HiddenBlock, 10, 19},
                             // About four times M: every hidden block is M - 2.
                             DrawCase{"Hidden120", 120, 30, Spawner::HiddenBlock, 28, 28}),
                         CaseName());

// A one-entry list must come back unchanged. For four entries the bomb should lead in a quarter of
// the shuffles, about 500 of 2000, and the bounds allow 100 either way.
TEST(SpawnerShuffle, IsTheForwardFisherYatesOverTheWholeList) {
    eng::Random::InitState(7);
    std::vector<ObjType> one{ObjType::bomb};
    Spawner::Shuffle(one);
    EXPECT_EQ(one, std::vector<ObjType>{ObjType::bomb});
    // Every entry reaches every place, and nothing is lost or duplicated.
    int firstIsBomb = 0;
    for (int i = 0; i < 2000; ++i) {
        std::vector<ObjType> list{ObjType::bomb, ObjType::none, ObjType::none, ObjType::none};
        Spawner::Shuffle(list);
        EXPECT_EQ(std::count(list.begin(), list.end(), ObjType::bomb), 1);
        firstIsBomb += list.front() == ObjType::bomb ? 1 : 0;
    }
    EXPECT_GT(firstIsBomb, 400);
    EXPECT_LT(firstIsBomb, 600);
}

// --- Hidden blocks ----------------------------------------------------------------------------

struct BlinkCase {
    const char* name;
    // A fraction is allowed; the first screen with hidden blocks is the first whole number not
    // below it, so 3.5 gives 4 and 3.0 gives 3.
    float blinkObjToSpawnScreen;
    int firstScreen;
};
void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.name; }

class HiddenBlocks : public FieldFixture, public ::testing::WithParamInterface<BlinkCase> {
  protected:
    void Configure(SceneConfig& c) override {
        c.spawner.blinkObjToSpawnScreen = GetParam().blinkObjToSpawnScreen;
        // Fixes n at 8, which pins the hidden blocks' numbers to the 2-3 checked below.
        c.snakeManager.visibleSnakeNodes = 8;
    }
};

TEST_P(HiddenBlocks, FirstAppearOnTheirScreen) {
    StartFieldByHand(5);
    const int T = Sp().totalRawsInOneScreen;
    // Zero means none seen yet, which works because no case expects a hidden block on screen 0.
    int firstScreen = 0, hidden = 0;
    for (const Row& row : LayRows(7 * T)) {
        for (const Placed& p : row.objs) {
            if (!p.blinking) continue;
            ++hidden;
            if (!firstScreen) firstScreen = row.screen;
            EXPECT_EQ(row.pattern, PatternType::RandomPolygonObstacal);
            EXPECT_GE(p.number, 2) << "n = 8: 2-3";
            EXPECT_LE(p.number, 3);
            EXPECT_TRUE(p.obj->GetComponent<PolygoneObstecal>()->numberSetManually);
        }
    }
    EXPECT_EQ(firstScreen, GetParam().firstScreen);
    EXPECT_GT(hidden, 5);
}

INSTANTIATE_TEST_SUITE_P(Spawner, HiddenBlocks,
                         ::testing::Values(BlinkCase{"ThreeAndAHalf", 3.5f, 4}, BlinkCase{"Three", 3.0f, 3},
                                           BlinkCase{"Two", 2.0f, 2}),
                         CaseName());

// --- Speed and ceiling ------------------------------------------------------------------------

struct CeilingCase {
    const char* name;
    int changeAfterScreen;
    int raisedAtScreen; // 0: never
};
void PrintTo(const CeilingCase& c, std::ostream* os) { *os << c.name; }

class CeilingRaise : public FieldFixture, public ::testing::WithParamInterface<CeilingCase> {
  protected:
    // Starting from 6 with a raise of 10, a single raise gives 16; a second one would show as 26.
    void Configure(SceneConfig& c) override {
        c.gameData.maxNumberOnBlock = 6;
        c.gameData.changeInMaxNumberOnBlock = 10;
        c.gameData.ChangeAfterScreen = GetParam().changeAfterScreen;
    }
};

TEST_P(CeilingRaise, HappensOnceAtItsScreenAndTheSpeedStepsEveryScreen) {
    StartFieldByHand(5);
    const int T = Sp().totalRawsInOneScreen;
    for (int i = 0; i < 6 * T; ++i) {
        const Row row = LayRow();
        // Rows 0-21 give 1 and row 22 gives 2 when T is 22: the counter moves on the first row of
        // each screen.
        const int screenAfter = row.r / T + 1; // row 0 raises the counter to 1
        ASSERT_EQ(Sp().currengtMovingScreen, screenAfter) << row.r;
        // Once raised, the ceiling must stay at 16 for every later screen, while the speed goes on
        // growing by one step a screen.
        const bool raised = GetParam().raisedAtScreen && screenAfter >= GetParam().raisedAtScreen;
        ASSERT_EQ(Sp().maxNumberOnBlock, raised ? 16 : 6) << "row " << row.r;
        ASSERT_FLOAT_EQ(Gpm().speed,
                        Gpm().startingSpeed + float(screenAfter) * Gpm().speedChangeAtEachScreen);
    }
}

// A value of 1 raises the ceiling as row 0 is laid, before any later row; zero and negative values
// switch the raise off.
INSTANTIATE_TEST_SUITE_P(Spawner, CeilingRaise,
                         ::testing::Values(CeilingCase{"AtScreenTwo", 2, 2}, CeilingCase{"AtRowZero", 1, 1},
                                           CeilingCase{"Zero", 0, 0}, CeilingCase{"Negative", -3, 0}),
                         CaseName());

// --- Power-ups --------------------------------------------------------------------------------

struct DueCase {
    const char* name;
    int dueOffset; // from F: -1 and 2 are the plan's empty rows, 0 and 1 its full rows
};
void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class PowerUpDue : public FieldFixture, public ::testing::WithParamInterface<DueCase> {};

// A power-up that falls due on a claimed row must stay in the queue, in order, until an unclaimed
// row with a pattern that takes objects comes along. Both entries share one due row, so the test
// also shows that they leave together.
TEST_P(PowerUpDue, OnAPlannedRowWaitsForTheNextRowThatTakesIt) {
    const int F = 7;
    StartFieldByHand(F);
    Sp().extraObjs.clear();
    LayRow(); // row 0 sets every first appearance; set two of them by hand
    PowerUpsStruct bomb, liquid;
    bomb.objType = ObjType::bomb;
    liquid.objType = ObjType::liquidPowerUP;
    for (PowerUpsStruct* e : {&bomb, &liquid}) {
        e->spawningScreen = 1;
        // With F = 7 the cases fall due on rows 6, 7, 8 and 9.
        e->spawningRaw = F + GetParam().dueOffset;
        // The upper limits are exclusive: 2 and 4 mean two or three screens later, 3 and 9 a row
        // offset from 3 to 8.
        e->minScreen = 2;
        e->maxScreen = 4;
        e->minRaw = 3;
        e->maxRaw = 9;
    }
    // Replaces the whole schedule, so no other kind can join the queue and upset the count of two.
    Sp().powerUpsList = {bomb, liquid};

    const int T = Sp().totalRawsInOneScreen;
    bool placed = false;
    // Rows 10 and 11 may both turn out empty, but row 12 is divisible by 3 and always takes the
    // queue, so the loop has enough rows to succeed whatever is drawn.
    for (int r = 1; r < F + 8 && !placed; ++r) {
        const Row row = LayRow();
        if (r < F + GetParam().dueOffset) {
            EXPECT_TRUE(Sp().extraObjs.empty());
            continue;
        }
        if (Claimed(r, F)) {
            EXPECT_EQ(row.Count("bomb") + row.Count("liquid"), 0) << "row " << r;
            ASSERT_EQ(Sp().extraObjs.size(), 2u) << "row " << r;
            EXPECT_EQ(Sp().extraObjs[0], ObjType::bomb) << "in list order";
            EXPECT_EQ(Sp().extraObjs[1], ObjType::liquidPowerUP);
            continue;
        }
        ASSERT_TRUE(row.pattern == PatternType::RandomPolygonObstacal ||
                    row.pattern == PatternType::RandomIncreaser || row.pattern == PatternType::fullEmpty);
        // An unclaimed row can be empty too, and then the queue simply waits for the next one.
        if (row.pattern == PatternType::fullEmpty) continue;
        EXPECT_EQ(row.Count("bomb"), 1) << "row " << r;
        EXPECT_EQ(row.Count("liquid"), 1);
        EXPECT_TRUE(Sp().extraObjs.empty());
        placed = true;
    }
    EXPECT_TRUE(placed);
    // Both were rescheduled: 2-3 screens later, at a row offset of 3-8.
    for (const PowerUpsStruct& e : Sp().powerUpsList) {
        EXPECT_GE(e.spawningScreen, 3);
        EXPECT_LE(e.spawningScreen, 4);
        // Screens count from 1, so screen 3 begins at row 44 when T is 22; a due row of 49 is an
        // offset of 5.
        const int offset = e.spawningRaw - (e.spawningScreen - 1) * T;
        EXPECT_GE(offset, 3);
        EXPECT_LE(offset, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Spawner, PowerUpDue,
                         ::testing::Values(DueCase{"EmptyBefore", -1}, DueCase{"FirstFull", 0},
                                           DueCase{"SecondFull", 1}, DueCase{"EmptyAfter", 2}),
                         CaseName());

TEST_F(SpawnerTest, TheScheduleIsDrawnAtRunStartAndAgainAtRowZero) {
    StartFieldByHand(5);
    Sp().extraObjs.clear();
    const int T = Sp().totalRawsInOneScreen;
    LayRow();
    for (const PowerUpsStruct& e : Sp().powerUpsList) {
        // The first appearance is fixed to the entry's own starting screen; only the row within
        // that screen is drawn.
        EXPECT_EQ(e.spawningScreen, e.startingSpawningScreen);
        const int offset = e.spawningRaw - (e.spawningScreen - 1) * T;
        EXPECT_GE(offset, e.minRaw);
        // Strictly less, because maxRaw itself is never drawn.
        EXPECT_LT(offset, e.maxRaw);
    }
    // Over many screens every kind with a template comes out, each once per appearance.
    int bombs = 0, liquids = 0, killers = 0, magnets = 0;
    for (const Row& row : LayRows(30 * T)) {
        bombs += row.Count("bomb");
        liquids += row.Count("liquid");
        killers += row.Count("killer");
        magnets += row.Count("magnet");
    }
    EXPECT_GT(bombs, 5);
    EXPECT_GT(magnets, 5);
    EXPECT_GT(liquids, 4);
    EXPECT_GT(killers, 8);
}

// --- Seed -------------------------------------------------------------------------------------

std::string Describe(const std::vector<FieldFixture::Row>& rows) {
    std::string s;
    for (const auto& row : rows) {
        s += std::to_string(row.r) + ":" + std::to_string(int(row.pattern)) + ":" + std::to_string(row.plan) +
             "[";
        for (const auto& p : row.objs)
            s += p.kind + "@" + std::to_string(p.local.x) + "," + std::to_string(p.local.y) + "#" +
                 std::to_string(p.number) + (p.blinking ? "b" : "") + " ";
        s += "]";
    }
    return s;
}

TEST_F(SpawnerTest, ASeedRepeatsTheSameField) {
    // The queue is emptied so nothing carries over from the previous field, and the seed is set
    // before StartRun because the power-up schedule is already drawn there.
    auto field = [this](uint64_t seed) {
        Sp().extraObjs.clear();
        eng::Random::InitState(seed);
        StartRun();
        Sp().OnGameOver();
        return Describe(LayRows(6 * Sp().totalRawsInOneScreen));
    };
    // The three fields are made in this order in the same scene, so a equal to b also shows that
    // an earlier run leaves nothing behind that changes the next.
    const std::string a = field(2024), b = field(2024), c = field(2025);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
