// Contacts as the game sees them: a head body moved by MovePosition from FixedUpdate against solid
// and trigger boxes, through the components and the frame loop (real Box2D).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/EngineFixture.h"
#include "support/CaseNames.h"

namespace {

// Box2D keeps a polygon skin and lets shapes sink by a slop: a few hundredths of a unit.
constexpr float kTol = 0.03f;
constexpr float kSpeed = 3.0f; // units per second: 0.05 a step, far under Box2D's cap

// Moves its body at a set velocity, one MovePosition per physics step, as the head does.
class Mover : public eng::Behaviour {
  public:
    eng::Vec2 velocity;
    void FixedUpdate() override {
        if (velocity == eng::Vec2{}) return;
        auto* body = gameObject->GetComponent<eng::Rigidbody2D>();
        body->MovePosition(body->Position() + velocity * eng::Time::DeltaTime());
    }
};

// Writes each contact it gets; an exit also notes whether the other object was on its way out.
class ContactLog : public eng::Behaviour {
  public:
    explicit ContactLog(std::vector<std::string>* out) : _out(out) {}
    void OnCollisionEnter(eng::GameObject& other) override { _out->push_back("enter(" + other.name + ")"); }
    void OnCollisionExit(eng::GameObject& other) override {
        _out->push_back("exit(" + other.name + (other.PendingDestroy() ? ",pending" : "") + ")");
    }
    void OnTriggerEnter(eng::GameObject& other) override { _out->push_back("trigger(" + other.name + ")"); }
    void OnTriggerExit(eng::GameObject& other) override {
        _out->push_back("triggerExit(" + other.name + ")");
    }
    void OnDestroy() override { _out->push_back("OnDestroy"); }

  private:
    std::vector<std::string>* _out;
};

enum class HeadShape { Circle, Box };
const char* NameOf(HeadShape s) { return s == HeadShape::Circle ? "Circle" : "Box"; }
void PrintTo(HeadShape s, std::ostream* os) { *os << NameOf(s); }

class ContactTest : public EngineFixture {
  protected:
    // A head of half-width 0.25 at the origin.
    eng::GameObject* MakeHead(HeadShape shape = HeadShape::Circle, eng::Vec3 at = {}) {
        eng::GameObject* head = GetScene().CreateObject("head");
        head->SetPosition(at);
        head->AddComponent<eng::Rigidbody2D>();
        if (shape == HeadShape::Circle)
            head->AddComponent<eng::CircleCollider2D>()->radius = 0.25f;
        else
            head->AddComponent<eng::BoxCollider2D>()->size = {0.5f, 0.5f};
        mover = head->AddComponent<Mover>();
        head->AddComponent<ContactLog>(&headLog);
        return head;
    }
    // A unit box centred at x = 2: its near face is at x = 1.5.
    eng::GameObject* MakeBox(bool trigger, const std::string& name = "box", eng::Vec3 at = {2, 0, 0}) {
        eng::GameObject* box = GetScene().CreateObject(name);
        box->SetPosition(at);
        box->AddComponent<ContactLog>(&boxLog);
        auto* collider = box->AddComponent<eng::BoxCollider2D>();
        collider->isTrigger = trigger;
        return box;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& s : headLog) n += s == what;
        return n;
    }

    Mover* mover = nullptr;
    std::vector<std::string> headLog, boxLog;
};

using Log = std::vector<std::string>;

class ContactShapeTest : public ContactTest, public ::testing::WithParamInterface<HeadShape> {};

TEST_P(ContactShapeTest, SolidBoxBlocksAndReportsEnterAndExitOnce) {
    eng::GameObject* head = MakeHead(GetParam());
    MakeBox(false);
    Step();
    mover->velocity = {kSpeed, 0};
    Step(60); // unblocked it would reach x = 3
    EXPECT_NEAR(head->Position().x, 1.25f, kTol) << "stopped at the face";
    EXPECT_NEAR(head->Position().y, 0, kTol);
    EXPECT_EQ(headLog, (Log{"enter(box)"}));
    EXPECT_EQ(boxLog, (Log{"enter(head)"}));

    mover->velocity = {-kSpeed, 0};
    Step(30);
    EXPECT_EQ(headLog, (Log{"enter(box)", "exit(box)"}));
    EXPECT_EQ(boxLog, (Log{"enter(head)", "exit(head)"}));
    EXPECT_LT(head->Position().x, 0.9f);
}

TEST_P(ContactShapeTest, TriggerBoxIsPassedAndReportsOnce) {
    eng::GameObject* head = MakeHead(GetParam());
    MakeBox(true);
    Step();
    mover->velocity = {kSpeed, 0};
    Step(60);
    EXPECT_NEAR(head->Position().x, 3.0f, kTol) << "a trigger does not block";
    EXPECT_EQ(headLog, (Log{"trigger(box)", "triggerExit(box)"}));
    EXPECT_EQ(boxLog, (Log{"trigger(head)", "triggerExit(head)"}));
}

INSTANTIATE_TEST_SUITE_P(, ContactShapeTest, ::testing::Values(HeadShape::Circle, HeadShape::Box),
                         [](const auto& info) { return NameOf(info.param); });

// Pushes the head against the solid box until it touches, then keeps pushing.
class ContactTouchingTest : public ContactTest {
  protected:
    void SetUp() override {
        ContactTest::SetUp();
        head = MakeHead();
        box = MakeBox(false);
        Step();
        mover->velocity = {kSpeed, 0};
        Step(40);
        ASSERT_EQ(headLog, (Log{"enter(box)"}));
    }
    eng::GameObject* head = nullptr;
    eng::GameObject* box = nullptr;
};

TEST_F(ContactTouchingTest, DisablingTheColliderGivesOneExitAndLetsThrough) {
    auto* collider = box->GetComponent<eng::BoxCollider2D>();
    collider->SetEnabled(false);
    EXPECT_EQ(headLog, (Log{"enter(box)", "exit(box)"})) << "the exit comes with the disable";
    collider->SetEnabled(false);
    Step(40);
    EXPECT_EQ(headLog, (Log{"enter(box)", "exit(box)"}));
    EXPECT_GT(head->Position().x, 2.5f) << "nothing blocks any more";
}

TEST_F(ContactTouchingTest, HidingTheBoxGivesAnExit) {
    box->SetActive(false);
    Step(40);
    EXPECT_EQ(headLog, (Log{"enter(box)", "exit(box)"}));
    EXPECT_GT(head->Position().x, 2.5f);
}

// Where in the frame the game destroys the box it touches: between frames, from a contact handler
// (the usual case: eaten on touch), or from an Update.
enum class DestroyFrom { BetweenFrames, ContactHandler, Update };
const char* NameOf(DestroyFrom d) {
    switch (d) {
    case DestroyFrom::BetweenFrames: return "BetweenFrames";
    case DestroyFrom::ContactHandler: return "ContactHandler";
    case DestroyFrom::Update: return "Update";
    }
    return "";
}
void PrintTo(DestroyFrom d, std::ostream* os) { *os << NameOf(d); }

class Eater : public eng::Behaviour {
  public:
    DestroyFrom from = DestroyFrom::BetweenFrames;
    eng::Ref<eng::GameObject> touched;
    bool hit = false;
    void OnCollisionEnter(eng::GameObject& other) override {
        hit = true;
        touched = &other;
        if (from == DestroyFrom::ContactHandler) eng::Destroy(&other);
    }
    void Update() override {
        if (from == DestroyFrom::Update && touched) eng::Destroy(touched.Get());
    }
};

class ContactDestroyTest : public ContactTest, public ::testing::WithParamInterface<DestroyFrom> {
  protected:
    // Drives the head into a solid box that the case's way destroys once they touch; between
    // frames, that is right after the touching frame.
    void RunIntoBox(eng::GameObject& head, eng::Ref<eng::GameObject>& box) {
        auto* eater = head.AddComponent<Eater>();
        eater->from = GetParam();
        box = MakeBox(false);
        Step();
        mover->velocity = {kSpeed, 0};
        for (int i = 0; i < 60 && !eater->hit; ++i) Step();
        ASSERT_TRUE(eater->hit);
        if (GetParam() == DestroyFrom::BetweenFrames) GetScene().Destroy(box.Get());
    }
};

TEST_P(ContactDestroyTest, DestroyedBoxGivesOneExitWhileItStillExists) {
    eng::GameObject* head = MakeHead();
    eng::Ref<eng::GameObject> boxRef;
    ASSERT_NO_FATAL_FAILURE(RunIntoBox(*head, boxRef));
    Step();
    EXPECT_FALSE(boxRef);
    EXPECT_EQ(headLog, (Log{"enter(box)", "exit(box,pending)"}));
    Step(40);
    EXPECT_EQ(Count("exit(box,pending)"), 1);
    EXPECT_GT(head->Position().x, 2.5f) << "nothing blocks any more";
}

TEST_P(ContactDestroyTest, DestroyedBoxGetsNoContactAfterItsOnDestroy) {
    eng::GameObject* head = MakeHead();
    eng::Ref<eng::GameObject> boxRef;
    ASSERT_NO_FATAL_FAILURE(RunIntoBox(*head, boxRef));
    Step(2);
    ASSERT_FALSE(boxLog.empty());
    EXPECT_EQ(boxLog.back(), "OnDestroy") << testing::PrintToString(boxLog);
}

INSTANTIATE_TEST_SUITE_P(, ContactDestroyTest,
                         ::testing::Values(DestroyFrom::BetweenFrames, DestroyFrom::ContactHandler,
                                           DestroyFrom::Update),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(ContactTest, TeleportedHeadStillTouches) {
    eng::GameObject* head = MakeHead(HeadShape::Circle, {-10, 0, 0});
    MakeBox(true, "gate", {0, 5, 0});
    eng::GameObject* wall = MakeBox(false, "wall", {5, 0, 0});
    Step(120); // idle a long time: a body left alone must not drop out of contacts

    head->SetPosition({0, 5, 0});
    Step();
    EXPECT_EQ(headLog, (Log{"trigger(gate)"}));
    EXPECT_NEAR(head->Position().x, 0, kTol) << "the teleport sticks";
    EXPECT_NEAR(head->Position().y, 5, kTol);

    head->SetPosition({3.5f, 0, 0});
    mover->velocity = {kSpeed, 0};
    Step(40);
    EXPECT_EQ(headLog, (Log{"trigger(gate)", "triggerExit(gate)", "enter(wall)"}));
    EXPECT_NEAR(head->Position().x, 4.25f, kTol) << "blocked at the wall's face";

    // A static box the game moves takes its collider along.
    mover->velocity = {};
    headLog.clear();
    wall->SetPosition({20, 0, 0});
    Step(2);
    EXPECT_EQ(headLog, (Log{"exit(wall)"}));
    wall->SetPosition({head->Position().x, 0, 0});
    Step(2);
    EXPECT_EQ(headLog, (Log{"exit(wall)", "enter(wall)"}));
}

} // namespace
