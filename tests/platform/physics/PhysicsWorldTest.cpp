/*
 * Drives a PhysicsWorld through its public calls and checks the positions, contact records and ids
 * that come back. The shared fixture owns the world and gathers records: a moving step sets a new
 * target, steps the world and appends what it reported to one list, which a test then drains and
 * compares. Ends caused by a call such as disabling or destroying are recorded outside a step, so
 * several tests depend on exactly when they drain that list. The parameterized suites run the same
 * approach, or the same cut of a touching contact, over solid and sensor blocks. The remaining
 * tests cover record order, stale ids, movement, rotation, resizing, bad numbers and a field of
 * 500 blocks.
 */
#include "platform/physics/PhysicsWorld.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using eng::BodyKind;
using eng::ContactRecord;
using eng::PhysicsWorld;
using eng::PVec2;

namespace {

// MoveTo and Step are given the same length, because MoveTo aims to arrive after one step of
// exactly that duration.
constexpr float kDt = 1.0f / 60.0f;
// Box2D keeps a polygon skin and lets shapes sink by one slop; a hundredth of a unit covers both.
constexpr float kTol = 0.01f;
constexpr uint64_t kHeadUser = 1;
constexpr uint64_t kBlockUser = 2;

// Accepts the two users in either order, so no test depends on which side of the contact is
// reported as A.
bool Pairs(const ContactRecord& r, uint64_t a, uint64_t b) {
    return (r.userA == a && r.userB == b) || (r.userA == b && r.userB == a);
}

// Text for failure messages, for example "begin(1,2,sensor) end(1,2,sensor) ", so that a wrong
// record count also shows which records came.
std::string Describe(const std::vector<ContactRecord>& records) {
    std::string s;
    for (const ContactRecord& r : records)
        s += (r.begin ? "begin(" : "end(") + std::to_string(r.userA) + "," + std::to_string(r.userB) +
             (r.sensor ? ",sensor) " : ") ");
    return s.empty() ? "none" : s;
}

// A dynamic head below a static block, moved the way the game moves it: a new target every step.
class PhysicsWorldTest : public ::testing::Test {
  protected:
    PhysicsWorld world;
    std::vector<ContactRecord> seen;
    // Highest y sampled after any step of StepMoving. It starts at minus infinity so the first
    // sample wins, and it is not reset, so a limit checked late in a test also covers the earlier
    // moves.
    float maxY = -std::numeric_limits<float>::infinity();

    // Box and circle both reach 0.5 above their centre, so one limit serves both shapes: under a
    // block whose bottom is at 4 the head rests at y = 3.5. The collider id is kept in
    // headCollider, and a second call would overwrite it.
    uint32_t MakeHead(PVec2 at, bool circle = false) {
        const uint32_t body = world.CreateBody(BodyKind::Dynamic, at, 0.0f);
        headCollider = circle ? world.AddCircle(body, 0.5f, {}, false, kHeadUser)
                              : world.AddBox(body, 0.5f, 0.5f, {}, false, kHeadUser);
        return body;
    }
    // Block centred at (0, 5), half size 1: its bottom is at y = 4.
    uint32_t MakeBlock(bool sensor) {
        const uint32_t body = world.CreateBody(BodyKind::Static, {0.0f, 5.0f}, 0.0f);
        blockCollider = world.AddBox(body, 1.0f, 1.0f, {}, sensor, kBlockUser);
        return body;
    }
    // The target is taken from where the body really is, not from a running sum. A head blocked at
    // 3.5 keeps asking for 3.6 instead of building up a distance it would jump once the way is
    // free. Sampling maxY after every step also catches a brief sinking that a check of the final
    // position would miss.
    void StepMoving(uint32_t body, PVec2 perStep, int steps) {
        for (int i = 0; i < steps; ++i) {
            const PVec2 p = world.GetPosition(body);
            world.MoveTo(body, {p.x + perStep.x, p.y + perStep.y}, kDt);
            StepOnce();
            maxY = std::max(maxY, world.GetPosition(body).y);
        }
    }
    void StepOnce() {
        world.Step(kDt);
        Collect();
    }
    // Appends, so records of many steps stay in the order in which they were handed over.
    void Collect() {
        for (const ContactRecord& r : world.TakeContacts()) seen.push_back(r);
    }
    // Collects before emptying the list, so ends recorded by calls made since the last step are
    // included. The swap leaves the list empty, and the next Take returns only later events.
    std::vector<ContactRecord> Take() {
        Collect();
        std::vector<ContactRecord> out;
        out.swap(seen);
        return out;
    }

    uint32_t headCollider = 0;
    uint32_t blockCollider = 0;
};

struct ApproachCase {
    const char* name;
    bool headIsCircle;
    bool blockIsSensor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing parameter is printed as raw bytes.
void PrintTo(const ApproachCase& c, std::ostream* os) { *os << c.name; }

class PhysicsWorldApproach : public PhysicsWorldTest, public ::testing::WithParamInterface<ApproachCase> {};

TEST_P(PhysicsWorldApproach, SolidBlocksTheHeadAndSensorLetsItThrough) {
    const ApproachCase& c = GetParam();
    const uint32_t head = MakeHead({0.0f, 0.0f}, c.headIsCircle);
    MakeBlock(c.blockIsSensor);

    StepMoving(head, {0.0f, 0.1f}, 100); // asks for 10 units of travel
    const std::vector<ContactRecord> up = Take();
    const float headY = world.GetPosition(head).y;

    if (!c.blockIsSensor) {
        // The limit is the block's bottom minus the head's half size plus tolerance: 4 - 0.5 +
        // 0.01 = 3.51, held over the whole climb.
        EXPECT_LE(maxY, 4.0f - 0.5f + kTol) << "the head went into the block";
        EXPECT_GE(headY, 4.0f - 0.5f - 0.05f) << "the head stopped short of the block";
        // Reaching 3.5 takes about 35 of the 100 steps, and the head presses for the rest. One
        // record shows that contacts are reported on change, not on every step of touching.
        ASSERT_EQ(up.size(), 1u) << Describe(up);
        EXPECT_TRUE(up[0].begin);
        EXPECT_FALSE(up[0].sensor);
        EXPECT_TRUE(Pairs(up[0], kHeadUser, kBlockUser));

        // Asks for 4 units sideways. A box head loses the block once x passes 1 + 0.5 = 1.5, a
        // circle somewhat earlier, as it slips past the corner.
        StepMoving(head, {0.1f, 0.0f}, 40); // slides clear of the block sideways
        const std::vector<ContactRecord> away = Take();
        ASSERT_EQ(away.size(), 1u) << Describe(away);
        EXPECT_FALSE(away[0].begin);
        EXPECT_FALSE(away[0].sensor);
        EXPECT_TRUE(Pairs(away[0], kHeadUser, kBlockUser));
        EXPECT_GT(world.GetPosition(head).x, 1.5f) << "the head did not slide clear";
    } else {
        // The block's top is at 6, so above 6.5 the head has left it entirely, which is why an end
        // is expected after the begin.
        EXPECT_GT(headY, 6.0f + 0.5f) << "the sensor stopped the head";
        ASSERT_EQ(up.size(), 2u) << Describe(up);
        EXPECT_TRUE(up[0].begin);
        EXPECT_FALSE(up[1].begin);
        for (const ContactRecord& r : up) {
            EXPECT_TRUE(r.sensor);
            EXPECT_TRUE(Pairs(r, kHeadUser, kBlockUser));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorld, PhysicsWorldApproach,
                         ::testing::Values(ApproachCase{"BoxIntoSolid", false, false},
                                           ApproachCase{"CircleIntoSolid", true, false},
                                           ApproachCase{"BoxIntoSensor", false, true},
                                           ApproachCase{"CircleIntoSensor", true, true}),
                         CaseName());

// Ways a touching contact is cut from our side; each must record the end at once, never inside a step.
enum class Cut {
    DisableBlock,
    DisableHead,
    RemoveBlockCollider,
    RemoveHeadCollider,
    DestroyBlock,
    DestroyHead
};

struct CutCase {
    const char* name;
    Cut cut;
    bool sensor;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PhysicsWorldTouching : public PhysicsWorldTest, public ::testing::WithParamInterface<CutCase> {
  protected:
    // At 0.1 a step, 50 steps bring the head to the sensor's centre at y = 5, while 60 press it on
    // the solid block for about 25 steps. Take drains the begin, so the test body starts with an
    // empty list. A failed ASSERT here keeps GoogleTest from running that body.
    void SetUp() override {
        head = MakeHead({0.0f, 0.0f});
        block = MakeBlock(GetParam().sensor);
        // Pressed against the solid block, or resting inside the sensor.
        StepMoving(head, {0.0f, 0.1f}, GetParam().sensor ? 50 : 60);
        const std::vector<ContactRecord> r = Take();
        ASSERT_EQ(r.size(), 1u) << Describe(r);
        ASSERT_TRUE(r[0].begin);
    }
    uint32_t head = 0;
    uint32_t block = 0;
};

TEST_P(PhysicsWorldTouching, CuttingTheContactRecordsOneEndAtOnce) {
    const CutCase& c = GetParam();
    switch (c.cut) {
    case Cut::DisableBlock: world.SetColliderEnabled(blockCollider, false); break;
    case Cut::DisableHead: world.SetColliderEnabled(headCollider, false); break;
    case Cut::RemoveBlockCollider: world.RemoveCollider(blockCollider); break;
    case Cut::RemoveHeadCollider: world.RemoveCollider(headCollider); break;
    case Cut::DestroyBlock: world.DestroyBody(block); break;
    case Cut::DestroyHead: world.DestroyBody(head); break;
    }
    // Reads the world directly, with no step in between, so the end can only come from the call
    // above.
    const std::vector<ContactRecord> cut = world.TakeContacts(); // before any step
    ASSERT_EQ(cut.size(), 1u) << Describe(cut);
    EXPECT_FALSE(cut[0].begin);
    EXPECT_EQ(cut[0].sensor, c.sensor);
    EXPECT_TRUE(Pairs(cut[0], kHeadUser, kBlockUser));

    // After a disable or a collider removal the bodies still lie where they touched, so a collider
    // that still took part would begin again within these steps.
    for (int i = 0; i < 5; ++i) StepOnce();
    EXPECT_TRUE(Take().empty()) << "a cut contact came back";

    const bool disabled = c.cut == Cut::DisableBlock || c.cut == Cut::DisableHead;
    // Only disabling can be undone; removed colliders and destroyed bodies are finished here.
    if (!disabled) return;
    const uint32_t collider = c.cut == Cut::DisableBlock ? blockCollider : headCollider;
    EXPECT_FALSE(world.IsColliderEnabled(collider));
    world.SetColliderEnabled(collider, true);
    EXPECT_TRUE(world.IsColliderEnabled(collider));
    EXPECT_TRUE(world.TakeContacts().empty()) << "enabling must not report before the step";
    // Disabling records its end at once, but a begin needs a step to find the overlap. Nothing has
    // moved the head away, so one step is enough.
    StepOnce();
    const std::vector<ContactRecord> again = Take();
    ASSERT_EQ(again.size(), 1u) << Describe(again);
    EXPECT_TRUE(again[0].begin);
    EXPECT_EQ(again[0].sensor, c.sensor);
    EXPECT_TRUE(Pairs(again[0], kHeadUser, kBlockUser));
}

// Disabling and destroying run against solid and sensor for both sides; collider removal runs once
// for each side.
INSTANTIATE_TEST_SUITE_P(
    PhysicsWorld, PhysicsWorldTouching,
    ::testing::Values(CutCase{"DisableSolidBlock", Cut::DisableBlock, false},
                      CutCase{"DisableSensorBlock", Cut::DisableBlock, true},
                      CutCase{"DisableHeadOnSolid", Cut::DisableHead, false},
                      CutCase{"DisableHeadInSensor", Cut::DisableHead, true},
                      CutCase{"RemoveSolidBlockCollider", Cut::RemoveBlockCollider, false},
                      CutCase{"RemoveHeadColliderInSensor", Cut::RemoveHeadCollider, true},
                      CutCase{"DestroySolidBlock", Cut::DestroyBlock, false},
                      CutCase{"DestroySensorBlock", Cut::DestroyBlock, true},
                      CutCase{"DestroyHeadOnSolid", Cut::DestroyHead, false},
                      CutCase{"DestroyHeadInSensor", Cut::DestroyHead, true}),
    CaseName());

TEST_F(PhysicsWorldTest, RecordsKeepTheOrderOfStepsAndCalls) {
    const uint32_t h = MakeHead({0.0f, 0.0f});
    const uint32_t a = world.CreateBody(BodyKind::Static, {0.0f, 0.0f}, 0.0f);
    const uint32_t sensorA = world.AddBox(a, 1.0f, 1.0f, {}, true, 10);
    const uint32_t b = world.CreateBody(BodyKind::Static, {0.0f, 0.0f}, 0.0f);
    world.AddCircle(b, 2.0f, {}, true, 20);
    // Both sensors surround the head, so both begin in this step. Only their number is checked, as
    // the order of two begins within one step is left open.
    StepOnce();
    ASSERT_EQ(Take().size(), 2u);

    // The first two calls each record an end immediately, with 10 before 20. Enabling adds nothing
    // until the next step finds the overlap again.
    world.SetColliderEnabled(sensorA, false);
    world.DestroyBody(b);
    world.SetColliderEnabled(sensorA, true);
    StepOnce();
    // The head leaves once its centre passes 1 + 0.5 = 1.5; ten steps of 0.5 ask for 5 units. The
    // larger circle is destroyed by then and adds no record.
    StepMoving(h, {0.0f, 0.5f}, 10); // leaves the re-enabled sensor
    const std::vector<ContactRecord> r = Take();
    ASSERT_EQ(r.size(), 4u) << Describe(r);
    EXPECT_TRUE(!r[0].begin && Pairs(r[0], kHeadUser, 10)) << Describe(r);
    EXPECT_TRUE(!r[1].begin && Pairs(r[1], kHeadUser, 20)) << Describe(r);
    EXPECT_TRUE(r[2].begin && Pairs(r[2], kHeadUser, 10)) << Describe(r);
    EXPECT_TRUE(!r[3].begin && Pairs(r[3], kHeadUser, 10)) << Describe(r);
}

TEST_F(PhysicsWorldTest, StaleAndUnknownIdsAreHarmless) {
    const uint32_t gone = world.CreateBody(BodyKind::Dynamic, {1.0f, 1.0f}, 0.0f);
    const uint32_t goneCollider = world.AddBox(gone, 0.5f, 0.5f, {}, false, 7);
    const uint32_t removedCollider = world.AddCircle(gone, 0.5f, {}, true, 8);
    world.RemoveCollider(removedCollider);
    // One collider was removed by hand and the other goes with its body, which brings both counts
    // to zero.
    world.DestroyBody(gone);
    ASSERT_EQ(world.BodyCount(), 0u);
    ASSERT_EQ(world.ColliderCount(), 0u);

    // New objects must not inherit the old ids, or a stale handle would steer them.
    const uint32_t live = world.CreateBody(BodyKind::Dynamic, {3.0f, 3.0f}, 0.0f);
    const uint32_t liveCollider = world.AddBox(live, 0.5f, 0.5f, {}, false, 9);
    EXPECT_NE(live, gone);
    EXPECT_NE(liveCollider, goneCollider);
    EXPECT_NE(liveCollider, removedCollider);

    // Zero is what a failed Add returns, the second id was valid once, and the last was not handed
    // out here. The live body sits at (3, 3), so a call that reached it by mistake would show in
    // the final checks.
    for (uint32_t id : {0u, gone, 0xFFFFFFFFu}) {
        world.DestroyBody(id);
        EXPECT_EQ(world.AddBox(id, 1.0f, 1.0f, {}, false, 1), 0u);
        EXPECT_EQ(world.AddCircle(id, 1.0f, {}, false, 1), 0u);
        world.SetTransform(id, {50.0f, 50.0f}, 10.0f);
        world.MoveTo(id, {50.0f, 50.0f}, kDt);
        world.SetVelocity(id, {50.0f, 50.0f});
        EXPECT_EQ(world.GetPosition(id).x, 0.0f);
        EXPECT_EQ(world.GetPosition(id).y, 0.0f);
        EXPECT_EQ(world.GetAngleDegrees(id), 0.0f);
    }
    for (uint32_t id : {0u, goneCollider, removedCollider, 0xFFFFFFFFu}) {
        world.SetColliderEnabled(id, true);
        // Disabling comes last, so a stale id that steered the live collider would leave it
        // disabled and fail the check below.
        world.SetColliderEnabled(id, false);
        EXPECT_FALSE(world.IsColliderEnabled(id));
        world.ResizeBox(id, 2.0f, 2.0f, {});
        world.ResizeCircle(id, 2.0f, {});
        world.RemoveCollider(id);
    }
    world.DestroyBody(gone); // twice
    world.Step(kDt);

    EXPECT_EQ(world.BodyCount(), 1u);
    EXPECT_EQ(world.ColliderCount(), 1u);
    EXPECT_TRUE(world.IsColliderEnabled(liveCollider));
    EXPECT_FLOAT_EQ(world.GetPosition(live).x, 3.0f);
    EXPECT_FLOAT_EQ(world.GetPosition(live).y, 3.0f);
    EXPECT_TRUE(world.TakeContacts().empty());
}

TEST_F(PhysicsWorldTest, MoveToReachesTheTargetInOneStepThenStops) {
    const uint32_t head = MakeHead({0.0f, 0.0f});
    world.MoveTo(head, {0.3f, -0.2f}, kDt);
    world.Step(kDt);
    EXPECT_NEAR(world.GetPosition(head).x, 0.3f, 1e-4f);
    EXPECT_NEAR(world.GetPosition(head).y, -0.2f, 1e-4f);
    // If the speed stayed, each further step would add another 0.3 and x would end near 1.2.
    for (int i = 0; i < 3; ++i) world.Step(kDt);
    EXPECT_NEAR(world.GetPosition(head).x, 0.3f, 1e-4f) << "the MoveTo velocity outlived its step";
    EXPECT_NEAR(world.GetPosition(head).y, -0.2f, 1e-4f);

    world.SetVelocity(head, {0.0f, 6.0f}); // lasting, unlike MoveTo
    // 6 units a second over 10 steps of 1/60 s is 1 unit, from -0.2 to 0.8.
    for (int i = 0; i < 10; ++i) world.Step(kDt);
    EXPECT_NEAR(world.GetPosition(head).y, -0.2f + 1.0f, 1e-3f);

    const uint32_t wall = world.CreateBody(BodyKind::Static, {0.0f, 0.0f}, 0.0f);
    world.MoveTo(wall, {4.0f, 2.0f}, kDt); // a static body has no velocity; it is placed
    // Read without a step, since the static body is placed by the call itself.
    EXPECT_FLOAT_EQ(world.GetPosition(wall).x, 4.0f);
    EXPECT_FLOAT_EQ(world.GetPosition(wall).y, 2.0f);
}

TEST_F(PhysicsWorldTest, HeadPressedOnABlockSlidesAlongItFreely) {
    const uint32_t head = MakeHead({0.0f, 0.0f});
    MakeBlock(false);
    StepMoving(head, {0.0f, 0.1f}, 60);
    ASSERT_EQ(Take().size(), 1u);
    // 10 steps of 0.05 give x = 0.5, still under the block, so the contact neither ends nor begins
    // again.
    StepMoving(head, {0.05f, 0.1f}, 10); // still pushing up while steering right
    EXPECT_NEAR(world.GetPosition(head).x, 0.5f, 0.01f) << "friction against the block slowed the head";
    EXPECT_LE(maxY, 4.0f - 0.5f + kTol);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsWorldTest, RotationTurnsTheCollidersWithTheBody) {
    // A wide flat bar turned 90 degrees stands upright: 0.4 wide, 4 tall, centred at (0, 5).
    const uint32_t bar = world.CreateBody(BodyKind::Static, {0.0f, 5.0f}, 90.0f);
    world.AddBox(bar, 2.0f, 0.2f, {}, false, kBlockUser);
    EXPECT_NEAR(world.GetAngleDegrees(bar), 90.0f, 1e-3f);
    const uint32_t head = MakeHead({-4.0f, 5.0f});
    StepMoving(head, {0.1f, 0.0f}, 60);
    // The upright bar's left face is at -0.2, so the head stops at -0.7. Unturned, the bar would
    // reach to x = -2 and stop it at -2.5.
    EXPECT_NEAR(world.GetPosition(head).x, -0.2f - 0.5f, 0.05f);
    EXPECT_EQ(Take().size(), 1u);

    world.SetTransform(bar, {0.0f, 5.0f}, 30.0f);
    EXPECT_NEAR(world.GetAngleDegrees(bar), 30.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, TeleportedHeadGetsContactsInTheNextStep) {
    const uint32_t head = MakeHead({-10.0f, 0.0f});
    MakeBlock(true);
    // A step far from the block, so the single record expected after the teleport must come from
    // the new place.
    StepOnce();
    world.SetTransform(head, {0.0f, 5.0f}, 0.0f);
    StepOnce();
    std::vector<ContactRecord> r = Take();
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_TRUE(r[0].begin);
    world.SetTransform(head, {-10.0f, 0.0f}, 0.0f);
    StepOnce();
    r = Take();
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_FALSE(r[0].begin);
}

TEST_F(PhysicsWorldTest, ResizeKeepsContactsThatStillTouch) {
    const uint32_t head = MakeHead({0.0f, 0.0f});
    MakeBlock(false);
    StepMoving(head, {0.0f, 0.1f}, 60);
    ASSERT_EQ(Take().size(), 1u);

    world.ResizeBox(blockCollider, 2.0f, 1.0f, {}); // wider, still touching
    StepMoving(head, {0.0f, 0.1f}, 3);
    EXPECT_TRUE(Take().empty()) << "a resize that keeps touching must not end and begin again";
    // Must be checked before the block's bottom moves up, because maxY does not fall again.
    EXPECT_LE(maxY, 4.0f - 0.5f + kTol);

    // The offset puts the centre at 5 + 2 = 7, and half size 1 gives the bottom at 6. The head
    // stays at 3.5, so the next step ends the contact.
    world.ResizeBox(blockCollider, 1.0f, 1.0f, {0.0f, 2.0f}); // bottom moves up to y = 6
    StepOnce();
    std::vector<ContactRecord> r = Take();
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_FALSE(r[0].begin);
    StepMoving(head, {0.0f, 0.1f}, 40);
    EXPECT_LE(maxY, 6.0f - 0.5f + kTol) << "the moved box no longer blocks";
    EXPECT_GE(world.GetPosition(head).y, 6.0f - 0.5f - 0.05f);
}

TEST_F(PhysicsWorldTest, ResizedFarColliderBeginsWhenItReachesTheHead) {
    const uint32_t head = MakeHead({0.0f, 0.0f}, true);
    const uint32_t far = world.CreateBody(BodyKind::Static, {20.0f, 0.0f}, 0.0f);
    const uint32_t ring = world.AddCircle(far, 1.0f, {}, true, kBlockUser);
    StepOnce();
    // Centred at x = 20, the circle now reaches down to 0.2, while the head's edge is at 0.5.
    world.ResizeCircle(ring, 19.8f, {}); // now overlaps the head's edge
    StepOnce();
    std::vector<ContactRecord> r = Take();
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_TRUE(r[0].begin && r[0].sensor);

    // Growing the head's own circle while disabled takes effect when it comes back.
    world.ResizeCircle(ring, 1.0f, {});
    StepOnce();
    ASSERT_EQ(Take().size(), 1u);
    world.SetColliderEnabled(headCollider, false);
    // The head's circle now reaches x = 19.5, past the ring's near edge at 19, but being disabled
    // it reports nothing yet.
    world.ResizeCircle(headCollider, 19.5f, {});
    world.ResizeBox(headCollider, 30.0f, 30.0f, {}); // a circle stays a circle
    StepOnce();
    EXPECT_TRUE(Take().empty());
    world.SetColliderEnabled(headCollider, true);
    StepOnce();
    r = Take();
    ASSERT_EQ(r.size(), 1u) << Describe(r);
    EXPECT_TRUE(r[0].begin);
    EXPECT_NEAR(world.GetPosition(head).x, 0.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, DegenerateSizesAndNonFiniteInputAreSurvived) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t body = world.CreateBody(BodyKind::Dynamic, {nan, inf}, nan);
    EXPECT_EQ(world.GetPosition(body).x, 0.0f);
    EXPECT_EQ(world.GetPosition(body).y, 0.0f);
    // Sizes of zero, below zero or not a number still yield a collider with a valid id.
    const uint32_t box = world.AddBox(body, 0.0f, -1.0f, {nan, 0.0f}, false, 1);
    const uint32_t circle = world.AddCircle(body, nan, {}, true, 2);
    EXPECT_NE(box, 0u);
    EXPECT_NE(circle, 0u);
    world.ResizeBox(box, inf, 0.0f, {});
    world.ResizeCircle(circle, -3.0f, {inf, inf});
    world.MoveTo(body, {nan, 1.0f}, kDt);
    world.MoveTo(body, {1.0f, 1.0f}, 0.0f);
    // Dividing a distance of 1 by this tiny step overflows a float to infinity, just as a step of
    // zero would.
    world.MoveTo(body, {1.0f, 1.0f}, 1e-45f);
    world.SetVelocity(body, {inf, nan});
    world.SetTransform(body, {inf, 2.0f}, inf);
    world.Step(nan);
    world.Step(-kDt);
    // One ordinary step after the bad ones, so anything non-finite kept from the calls above would
    // reach the position or angle.
    world.Step(kDt);
    const PVec2 p = world.GetPosition(body);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(std::isfinite(world.GetAngleDegrees(body)));
}

// A dense field: the head runs up a column of 20 blocks among 500, eating the solid ones the way the
// game does, by destroying them after the step that reported them.
TEST_F(PhysicsWorldTest, ManyBlocksAndAHeadThatEatsItsWay) {
    std::set<uint64_t> column;
    std::map<uint64_t, uint32_t> blockBodies;
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < 25; ++col) {
            // Users run from 100 to 599, unique for each block and clear of the head's own 1.
            const uint64_t user = 100 + static_cast<uint64_t>(row * 25 + col);
            const bool sensor = row % 2 == 1;
            const uint32_t b =
                world.CreateBody(BodyKind::Static, {float(col - 12) * 2.0f, 2.0f + float(row) * 2.0f}, 0.0f);
            world.AddBox(b, 0.4f, 0.4f, {}, sensor, user);
            blockBodies[user] = b;
            if (col == 12) column.insert(user);
        }
    }
    ASSERT_EQ(world.BodyCount(), 500u);
    const uint32_t head = MakeHead({0.0f, 0.0f}, true);

    int begins = 0, ends = 0, eaten = 0;
    std::set<uint64_t> met;
    for (int i = 0; i < 300; ++i) {
        // One step per pass, so a block is destroyed between steps and before the head is moved
        // again.
        StepMoving(head, {0.0f, 0.2f}, 1);
        for (const ContactRecord& r : Take()) {
            const uint64_t other = r.userA == kHeadUser ? r.userB : r.userA;
            EXPECT_TRUE(column.contains(other)) << "touched block " << other << " off the head's column";
            if (!r.begin) {
                ++ends;
                continue;
            }
            ++begins;
            met.insert(other);
            if (!r.sensor) {
                // The loop runs over a list already taken from the world, so the end this records
                // does not disturb it and arrives with the next Take.
                world.DestroyBody(blockBodies.at(other));
                ++eaten;
            }
        }
    }
    EXPECT_EQ(met, column);
    EXPECT_EQ(begins, 20);
    // Ten ends come from destroying the solid blocks and ten from leaving the sensors.
    EXPECT_EQ(ends, 20);
    EXPECT_EQ(eaten, 10);
    EXPECT_EQ(world.BodyCount(), 500u - 10u + 1u);
    EXPECT_GT(world.GetPosition(head).y, 42.0f);
    EXPECT_NEAR(world.GetPosition(head).x, 0.0f, 1e-3f);
}

} // namespace
