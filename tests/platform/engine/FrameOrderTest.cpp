// The order of one frame and the lifecycle calls the game's behaviours rely on, plus the clock and
// the seeded generator they read.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "support/EngineFixture.h"
#include "support/CaseNames.h"

namespace {

// Writes every call it gets as "name.Hook" into the fixture's list.
class Recorder : public eng::Behaviour {
  public:
    Recorder(std::string recorderName, std::vector<std::string>* out)
        : _name(std::move(recorderName)), _out(out) {}

    int value = 0;       // set by whoever creates it
    int awakeValue = -1; // what value was when Awake ran
    int startValue = -1; // what value was when Start ran
    eng::Vec3 awakePosition;
    std::function<void()> onStart, onUpdate;

    void Awake() override {
        awakeValue = value;
        awakePosition = gameObject->Position();
        Log("Awake");
    }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override {
        startValue = value;
        Log("Start");
        if (onStart) onStart();
    }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override {
        Log("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnCollisionEnter(eng::GameObject& other) override { Log("CollisionEnter(" + other.name + ")"); }
    void OnCollisionExit(eng::GameObject& other) override { Log("CollisionExit(" + other.name + ")"); }
    void OnTriggerEnter(eng::GameObject& other) override { Log("TriggerEnter(" + other.name + ")"); }

  private:
    void Log(const std::string& hook) { _out->push_back(_name + "." + hook); }
    std::string _name;
    std::vector<std::string>* _out;
};

// Holds a pointer the recipe wires to a sibling component, and notes whether Awake already saw it.
class Linked : public eng::Behaviour {
  public:
    Recorder* owner = nullptr;
    bool ownerSeenInAwake = false;
    void Awake() override { ownerSeenInAwake = owner != nullptr; }
};

eng::Routine LogEveryFrame(std::vector<std::string>* out, std::string name) {
    for (;;) {
        co_await eng::NextFrame();
        out->push_back(name + ".routine");
    }
}

// Counts fixed steps and notes the clock as each phase sees it.
class Clock : public eng::Behaviour {
  public:
    int fixedSteps = 0;
    float fixedDelta = -1, updateDelta = -1;
    void FixedUpdate() override {
        ++fixedSteps;
        fixedDelta = eng::Time::DeltaTime();
    }
    void Update() override { updateDelta = eng::Time::DeltaTime(); }
};

using FrameOrderTest = EngineFixture;

TEST_F(FrameOrderTest, OneFrameRunsEveryPhaseInOrder) {
    auto& scene = GetScene();
    eng::GameObject* head = scene.CreateObject("head");
    head->AddComponent<eng::Rigidbody2D>();
    head->AddComponent<eng::CircleCollider2D>()->radius = 0.5f;
    auto* headRec = head->AddComponent<Recorder>("head", &calls);
    eng::GameObject* victim = scene.CreateObject("victim");
    victim->AddComponent<Recorder>("victim", &calls);
    Step(); // both started; from here on they get every phase

    // Set up the frame under test between frames, as game code in a handler would.
    eng::GameObject* gate = scene.CreateObject("gate"); // a trigger the head already sits in
    auto* gateBox = gate->AddComponent<eng::BoxCollider2D>();
    gateBox->isTrigger = true;
    gateBox->size = {2, 2};
    scene.CreateObject("late")->AddComponent<Recorder>("late", &calls);
    headRec->StartRoutine(LogEveryFrame(&calls, "head"));
    eng::Ref<eng::GameObject> victimRef(victim);
    headRec->onUpdate = [&scene, victimRef] {
        if (victimRef) scene.Destroy(victimRef.Get());
    };
    calls.clear();

    Step();
    const std::vector<std::string> frame = {
        "head.FixedUpdate",
        "victim.FixedUpdate",      // the fixed step
        "head.TriggerEnter(gate)", // its contacts, after the step
        "late.Start",              // behaviours new since the last frame
        "head.Update",
        "victim.Update",
        "late.Update",  // head destroys victim here
        "head.routine", // routines after every Update
        "head.LateUpdate",
        "victim.LateUpdate",
        "late.LateUpdate", // a destroyed object lives out the frame
        "victim.OnDisable",
        "victim.OnDestroy", // then goes
    };
    EXPECT_EQ(calls, frame);
    EXPECT_FALSE(victimRef);

    // The next frame: no second Start, no repeated trigger, nothing of the victim.
    calls.clear();
    Step();
    const std::vector<std::string> next = {
        "head.FixedUpdate", "late.FixedUpdate", "head.Update",     "late.Update",
        "head.routine",     "head.LateUpdate",  "late.LateUpdate",
    };
    EXPECT_EQ(calls, next);
}

TEST_F(FrameOrderTest, StartRunsOnceBeforeFirstUpdateAfterTheCreatorSetFields) {
    auto& scene = GetScene();
    auto* first = scene.CreateObject("first")->AddComponent<Recorder>("first", &calls);
    first->value = 42; // the creator sets fields after AddComponent returned
    EXPECT_EQ(first->awakeValue, 0) << "Awake runs inside AddComponent for an active object";
    EXPECT_EQ(calls, (std::vector<std::string>{"first.Awake", "first.OnEnable"}));

    // A behaviour created during an Update starts in the next frame, not this one.
    Recorder* spawned = nullptr;
    first->onUpdate = [&] {
        if (spawned) return;
        spawned = scene.CreateObject("spawned")->AddComponent<Recorder>("spawned", &calls);
        spawned->value = 9;
    };
    calls.clear();
    Step();
    EXPECT_EQ(first->startValue, 42);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first.Start", "first.Update", "spawned.Awake",
                                               "spawned.OnEnable", "first.LateUpdate"}));

    calls.clear();
    Step(5);
    EXPECT_EQ(spawned->startValue, 9);
    int starts = 0;
    for (const auto& c : calls) starts += c.ends_with(".Start");
    EXPECT_EQ(starts, 1) << "only the spawned one starts, once";
    const std::vector<std::string> firstFrame(calls.begin(), calls.begin() + 6);
    EXPECT_EQ(firstFrame,
              (std::vector<std::string>{"first.FixedUpdate", "spawned.Start", "first.Update",
                                        "spawned.Update", "first.LateUpdate", "spawned.LateUpdate"}));
}

TEST_F(FrameOrderTest, BehaviourCreatedInStartIsStartedSameFrameBeforeItsUpdate) {
    auto& scene = GetScene();
    auto* creator = scene.CreateObject("creator")->AddComponent<Recorder>("creator", &calls);
    creator->onStart = [&] { scene.CreateObject("born")->AddComponent<Recorder>("born", &calls); };
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"creator.Start", "born.Awake", "born.OnEnable", "born.Start",
                                               "creator.Update", "born.Update", "creator.LateUpdate",
                                               "born.LateUpdate"}));
}

TEST_F(FrameOrderTest, TemplateAwakeSeesWhatTheRecipeSet) {
    auto& scene = GetScene();
    auto inner = eng::MakePrefab(
        "inner", [this](eng::GameObject& root) { root.AddComponent<Recorder>("inner", &calls); });
    auto outer = eng::MakePrefab("outer", [this, inner](eng::GameObject& root) {
        auto* rec = root.AddComponent<Recorder>("outer", &calls);
        rec->value = 7;
        eng::GameObject* part = root.GetScene().CreateObject("part", &root);
        part->AddComponent<Linked>()->owner = rec; // wired after AddComponent, before Awake
        // A template built inside a recipe wakes when the outermost one is done.
        eng::GameObject* nested = root.GetScene().Instantiate(inner, {0, 0, 0}, &root);
        nested->GetComponent<Recorder>()->value = 3;
    });

    eng::GameObject* built = scene.Instantiate(outer, {4, 5, 0});
    ASSERT_NE(built, nullptr);
    auto* rec = built->GetComponent<Recorder>();
    EXPECT_EQ(rec->awakeValue, 7);
    EXPECT_EQ(rec->awakePosition, (eng::Vec3{4, 5, 0})) << "placed before Awake";
    EXPECT_TRUE(built->FindChild("part")->GetComponent<Linked>()->ownerSeenInAwake);
    EXPECT_EQ(built->FindChild("inner")->GetComponent<Recorder>()->awakeValue, 3);

    // Cloning a live object runs the same recipe again: fresh components, the clone's own values.
    eng::GameObject* clone = scene.Instantiate(*built, {-1, 0, 0});
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, built);
    EXPECT_EQ(clone->SourcePrefab(), outer);
    EXPECT_NE(clone->GetComponent<Recorder>(), rec);
    EXPECT_EQ(clone->GetComponent<Recorder>()->awakeValue, 7);
    EXPECT_EQ(clone->FindChild("part")->GetComponent<Linked>()->owner, clone->GetComponent<Recorder>());
}

// A page that is hidden from the start gets Awake and Start only when first shown.
struct HiddenCase {
    const char* label;
    bool fromTemplate; // hidden by a recipe (a page under a canvas) or by hand before AddComponent
};
void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.label; }

class FrameOrderHiddenTest : public EngineFixture, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(FrameOrderHiddenTest, WakesWhenFirstShownAndEnablesEachTime) {
    auto& scene = GetScene();
    eng::GameObject* page = nullptr;
    if (GetParam().fromTemplate) {
        auto canvas = eng::MakePrefab("canvas", [this](eng::GameObject& root) {
            eng::GameObject* p = root.GetScene().CreateObject("page", &root);
            root.GetScene().CreateObject("label", p)->AddComponent<Recorder>("hud", &calls);
            p->SetActive(false);
        });
        page = scene.Instantiate(canvas, {0, 0, 0})->FindChild("page");
    } else {
        page = scene.CreateObject("page");
        page->SetActive(false);
        scene.CreateObject("label", page)->AddComponent<Recorder>("hud", &calls);
    }
    ASSERT_NE(page, nullptr);
    Step(5);
    EXPECT_TRUE(calls.empty()) << "a hidden page is not woken: " << testing::PrintToString(calls);

    page->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"hud.Awake", "hud.OnEnable"}));
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"hud.Start", "hud.Update", "hud.LateUpdate"}));

    // Each later showing is OnEnable only: Awake and Start never again.
    for (int i = 0; i < 3; ++i) {
        calls.clear();
        page->SetActive(false);
        Step();
        page->SetActive(true);
        EXPECT_EQ(calls, (std::vector<std::string>{"hud.OnDisable", "hud.OnEnable"}));
    }
}

INSTANTIATE_TEST_SUITE_P(, FrameOrderHiddenTest,
                         ::testing::Values(HiddenCase{"ByHand", false}, HiddenCase{"ByTemplate", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Fixed steps come from an accumulator of scaled time: none at all while paused.
struct ScaleCase {
    float scale;
    int frames;
    int fixedSteps;
};
std::string NameOf(const ScaleCase& c) { return "Scale" + std::to_string(int(c.scale * 100)); }
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << "time scale " << c.scale << ": " << c.fixedSteps << " fixed steps in " << c.frames << " frames";
}

class FrameOrderTimeScaleTest : public EngineFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(FrameOrderTimeScaleTest, FixedStepsAndClockFollowTheScale) {
    const ScaleCase c = GetParam();
    auto* clock = GetScene().CreateObject("clock")->AddComponent<Clock>();
    Step(); // started
    clock->fixedSteps = 0;
    const double now0 = eng::Time::Now(), unscaled0 = eng::Time::UnscaledTime();
    const long frame0 = eng::Time::FrameCount();

    eng::Time::SetTimeScale(c.scale);
    Step(c.frames);
    EXPECT_EQ(clock->fixedSteps, c.fixedSteps);
    if (c.fixedSteps > 0) {
        EXPECT_FLOAT_EQ(clock->fixedDelta, eng::Time::FixedDeltaTime()) << "the step, not the frame";
    }
    EXPECT_FLOAT_EQ(clock->updateDelta, kFrame * c.scale);
    EXPECT_NEAR(eng::Time::Now() - now0, c.frames * kFrame * c.scale, 1e-5);
    EXPECT_NEAR(eng::Time::UnscaledTime() - unscaled0, c.frames * kFrame, 1e-5);
    EXPECT_EQ(eng::Time::FrameCount() - frame0, c.frames);
}

INSTANTIATE_TEST_SUITE_P(, FrameOrderTimeScaleTest,
                         ::testing::Values(ScaleCase{1, 12, 12}, ScaleCase{0.5f, 12, 6},
                                           ScaleCase{0.25f, 12, 3}, ScaleCase{2, 12, 24},
                                           ScaleCase{0, 12, 0}),
                         [](const auto& info) { return NameOf(info.param); });

TEST(EngineRandomTest, SeedRepeatsTheSequence) {
    auto draw = [] {
        std::vector<float> v;
        for (int i = 0; i < 50; ++i) {
            v.push_back(float(eng::Random::Range(0, 1000)));
            v.push_back(eng::Random::Value());
            v.push_back(eng::Random::Range(-3.0f, 3.0f));
        }
        return v;
    };
    eng::Random::InitState(1234);
    const auto a = draw();
    eng::Random::InitState(99);
    const auto other = draw();
    eng::Random::InitState(1234);
    const auto b = draw();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(eng::Random::Seed(), 1234u);
}

TEST(EngineRandomTest, RangesStayInsideAndReachBothEnds) {
    eng::Random::InitState(7);
    struct Span {
        int a, b;
    };
    for (Span s : {Span{0, 2}, Span{0, 5}, Span{-3, 4}, Span{10, 11}}) {
        std::vector<int> hits(size_t(s.b - s.a), 0);
        for (int i = 0; i < 5000; ++i) {
            const int r = eng::Random::Range(s.a, s.b);
            ASSERT_GE(r, s.a);
            ASSERT_LT(r, s.b) << "the upper end is exclusive";
            ++hits[size_t(r - s.a)];
        }
        EXPECT_GT(hits.front(), 0) << s.a << ".." << s.b;
        EXPECT_GT(hits.back(), 0) << s.a << ".." << s.b;
    }
    for (int a : {-7, 0, 5}) {
        EXPECT_EQ(eng::Random::Range(a, a), a);
        EXPECT_EQ(eng::Random::Range(a, a - 3), a) << "an empty range gives its start";
    }
    EXPECT_EQ(eng::Random::Range(2.5f, 2.5f), 2.5f);

    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = eng::Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float f = eng::Random::Range(4.0f, -2.0f); // either order
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 4.0f);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

} // namespace
