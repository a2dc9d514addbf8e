// Frame routines: when they run, what they wait on, how they stop, and that they die with their owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "support/EngineFixture.h"
#include "support/CaseNames.h"

namespace {

// What a routine saw, kept outside every scene object so it can be read after the owner is gone.
struct Trace {
    int steps = 0;
    int resumedOnDeadOwner = 0;
    int resumedOnHiddenOwner = 0;
    long resumedFrame = -1;
    std::vector<std::string> log;
};

class Host : public eng::Behaviour {
  public:
    eng::RoutineHandle self; // a handle the routine itself can reach
    eng::RoutineList children;
};

// Counts one step per frame and checks, each time it runs, that its owner still lives and shows.
eng::Routine CountFrames(Trace* trace, eng::Ref<Host> owner) {
    for (;;) {
        ++trace->steps;
        if (!owner)
            ++trace->resumedOnDeadOwner;
        else if (!owner->gameObject->ActiveInHierarchy())
            ++trace->resumedOnHiddenOwner;
        co_await eng::NextFrame();
    }
}

eng::Routine WaitThenMark(Trace* trace, float seconds) {
    ++trace->steps;
    co_await eng::WaitSeconds(seconds);
    ++trace->steps;
    trace->resumedFrame = eng::Time::FrameCount();
}

eng::Routine TwoSteps(Trace* trace, std::string name) {
    trace->log.push_back(name + ".1");
    co_await eng::NextFrame();
    trace->log.push_back(name + ".2");
}

// Stops itself through its own handle on the second step; the code after the next wait never runs.
eng::Routine StopsItself(Trace* trace, Host* host) {
    trace->log.push_back("a");
    co_await eng::NextFrame();
    trace->log.push_back("b");
    host->self.Stop();
    trace->log.push_back("c"); // a stop takes effect at the next wait
    co_await eng::NextFrame();
    trace->log.push_back("never");
}

// Starts more routines from inside its own step, enough to move the owner's routine list around.
eng::Routine Spawner(Trace* trace, Host* host) {
    trace->log.push_back("spawner.1");
    co_await eng::NextFrame();
    trace->log.push_back("spawner.2");
    for (int i = 0; i < 12; ++i) {
        eng::RoutineHandle h = host->StartRoutine(TwoSteps(trace, "child" + std::to_string(i)));
        host->children.push_back(h);
    }
    trace->log.push_back("spawner.after");
    co_await eng::NextFrame();
    trace->log.push_back("spawner.3");
}

// Hides (or destroys) its own owner from inside its step, on the given step.
eng::Routine KillsOwner(Trace* trace, eng::Ref<Host> owner, int onStep, bool destroy) {
    for (;;) {
        ++trace->steps;
        if (!owner)
            ++trace->resumedOnDeadOwner;
        else if (!owner->gameObject->ActiveInHierarchy())
            ++trace->resumedOnHiddenOwner;
        if (trace->steps == onStep) {
            if (destroy)
                eng::Destroy(owner->gameObject);
            else
                owner->gameObject->SetActive(false);
        }
        co_await eng::NextFrame();
    }
}

class RoutineTest : public EngineFixture {
  protected:
    Host* MakeHost(const std::string& name = "host") {
        return GetScene().CreateObject(name)->AddComponent<Host>();
    }
    Trace trace;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutineThenOncePerFrame) {
    Host* host = MakeHost();
    eng::RoutineHandle h = host->StartRoutine(CountFrames(&trace, host));
    EXPECT_EQ(trace.steps, 1) << "runs at once up to its first wait";
    EXPECT_TRUE(h);
    EXPECT_TRUE(h.IsRunning());
    Step(5);
    EXPECT_EQ(trace.steps, 6);
    EXPECT_EQ(trace.resumedOnDeadOwner + trace.resumedOnHiddenOwner, 0);

    // A short routine ends by itself, and its handle says so.
    eng::RoutineHandle quick = host->StartRoutine(TwoSteps(&trace, "t"));
    EXPECT_TRUE(quick.IsRunning());
    Step();
    EXPECT_EQ(trace.log, (std::vector<std::string>{"t.1", "t.2"}));
    EXPECT_FALSE(quick.IsRunning());
}

// WaitSeconds resumes on the first frame whose game time reaches start + seconds.
struct WaitCase {
    float seconds;
    int frames; // at 60 frames a second
};
std::string NameOf(const WaitCase& c) { return "Ms" + std::to_string(int(c.seconds * 1000)); }
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << "a wait of " << c.seconds << " s resumes after " << c.frames << " frames";
}

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesOnTheFrameThatReachesTheWait) {
    const WaitCase c = GetParam();
    Host* host = MakeHost();
    Step(7); // not at time zero
    const long startFrame = eng::Time::FrameCount();
    host->StartRoutine(WaitThenMark(&trace, c.seconds));
    ASSERT_EQ(trace.steps, 1);
    Step(c.frames - 1);
    EXPECT_EQ(trace.steps, 1) << "too early at frame " << eng::Time::FrameCount() - startFrame;
    Step();
    EXPECT_EQ(trace.steps, 2);
    EXPECT_EQ(trace.resumedFrame - startFrame, c.frames);
}

INSTANTIATE_TEST_SUITE_P(, RoutineWaitTest,
                         ::testing::Values(WaitCase{0, 1}, WaitCase{1.0f / 60.0f, 1}, WaitCase{0.25f, 15},
                                           WaitCase{0.5f, 30}, WaitCase{1, 60}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(RoutineTest, TimedWaitsFreezeWhilePausedAndNextFrameWaitsDoNot) {
    Host* host = MakeHost();
    Trace timed, framed;
    host->StartRoutine(WaitThenMark(&timed, 0.1f));
    host->StartRoutine(CountFrames(&framed, host));
    eng::Time::SetTimeScale(0);
    Step(120);
    EXPECT_EQ(timed.steps, 1) << "no game time passes while paused";
    EXPECT_EQ(framed.steps, 121) << "next-frame waits keep resuming";

    eng::Time::SetTimeScale(1);
    Step(5);
    EXPECT_EQ(timed.steps, 1);
    Step(1);
    EXPECT_EQ(timed.steps, 2) << "resumes after 0.1 s of game time";

    // Game time now lags the wall clock by the pause; a new wait still counts game time.
    Trace late;
    host->StartRoutine(WaitThenMark(&late, 0.1f));
    Step(5);
    EXPECT_EQ(late.steps, 1);
    Step(1);
    EXPECT_EQ(late.steps, 2);
}

TEST_F(RoutineTest, StoppingIsHarmlessOnceEndedOrTwice) {
    Host* host = MakeHost();
    eng::RoutineHandle ended = host->StartRoutine(TwoSteps(&trace, "t"));
    Step(2);
    EXPECT_FALSE(ended.IsRunning());
    ended.Stop();
    ended.Stop();
    host->StopRoutine(ended);

    eng::RoutineHandle running = host->StartRoutine(CountFrames(&trace, host));
    Step(2);
    ASSERT_EQ(trace.steps, 3);
    running.Stop();
    EXPECT_FALSE(running.IsRunning());
    running.Stop();
    Step(3);
    EXPECT_EQ(trace.steps, 3) << "a stopped routine never runs again";

    eng::RoutineHandle empty;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.IsRunning());
    empty.Stop();

    // StopAllRoutines leaves the behaviour able to start new ones.
    host->StartRoutine(CountFrames(&trace, host));
    host->StopAllRoutines();
    EXPECT_TRUE(host->Routines().Empty());
    Trace again;
    eng::RoutineHandle fresh = host->StartRoutine(CountFrames(&again, host));
    Step();
    EXPECT_EQ(again.steps, 2);
    EXPECT_TRUE(fresh.IsRunning());
}

TEST_F(RoutineTest, RoutineStopsItselfThroughItsHandle) {
    Host* host = MakeHost();
    host->self = host->StartRoutine(StopsItself(&trace, host));
    Step(4);
    EXPECT_EQ(trace.log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(host->self.IsRunning());
    EXPECT_TRUE(host->Routines().Empty());
}

TEST_F(RoutineTest, RoutineStartsOthersFromInsideItsStep) {
    Host* host = MakeHost();
    host->StartRoutine(Spawner(&trace, host));
    Step(); // spawner.2 starts the children; each runs its first step at once, and only once this frame
    std::vector<std::string> want = {"spawner.1", "spawner.2"};
    for (int i = 0; i < 12; ++i) want.push_back("child" + std::to_string(i) + ".1");
    want.push_back("spawner.after");
    EXPECT_EQ(trace.log, want);
    ASSERT_EQ(host->children.size(), 12u);
    for (auto& h : host->children) EXPECT_TRUE(h.IsRunning());

    trace.log.clear();
    Step();
    want = {"spawner.3"};
    for (int i = 0; i < 12; ++i) want.push_back("child" + std::to_string(i) + ".2");
    EXPECT_EQ(trace.log, want);
    for (auto& h : host->children) EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(host->Routines().Empty());
}

TEST_F(RoutineTest, RoutineDiesWhenItsOwnerIsHidden) {
    Host* host = MakeHost();
    eng::RoutineHandle h = host->StartRoutine(CountFrames(&trace, host));
    Step(3);
    ASSERT_EQ(trace.steps, 4);
    host->gameObject->SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    Step(3);
    host->gameObject->SetActive(true);
    Step(3);
    EXPECT_EQ(trace.steps, 4) << "dead, not paused: showing the owner again does not revive it";
    EXPECT_EQ(trace.resumedOnHiddenOwner, 0);

    // A hidden behaviour cannot start one: the routine is dropped without running.
    host->gameObject->SetActive(false);
    Trace dropped;
    eng::RoutineHandle none = host->StartRoutine(CountFrames(&dropped, host));
    EXPECT_FALSE(none);
    EXPECT_EQ(dropped.steps, 0);
    host->gameObject->SetActive(true);
    Step(2);
    EXPECT_EQ(dropped.steps, 0);
}

TEST_F(RoutineTest, RoutineDiesWhenItsOwnerIsDestroyedAndHandlesElsewhereStayHarmless) {
    Host* host = MakeHost();
    Host* keeper = MakeHost("keeper");
    eng::Ref<Host> hostRef(host);
    keeper->self = host->StartRoutine(CountFrames(&trace, host)); // the handle lives on another object
    Step(2);
    GetScene().Destroy(host->gameObject);
    Step(); // still runs this frame: the owner goes at the end of it
    EXPECT_FALSE(hostRef);
    const int steps = trace.steps;
    EXPECT_EQ(steps, 4);
    Step(5);
    EXPECT_EQ(trace.steps, steps);
    EXPECT_EQ(trace.resumedOnDeadOwner, 0);
    EXPECT_FALSE(keeper->self.IsRunning());
    keeper->self.Stop();
    keeper->StopRoutine(keeper->self);
}

// The owner hidden or destroyed from inside the routine's own step.
class RoutineSelfKillTest : public RoutineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoutineSelfKillTest, OwnerKilledFromInsideTheRoutineNeverResumesIt) {
    const bool destroy = GetParam();
    Host* host = MakeHost();
    eng::Ref<Host> hostRef(host);
    eng::Ref<eng::GameObject> objRef(host->gameObject);
    host->self = host->StartRoutine(KillsOwner(&trace, host, 3, destroy));
    Step(10);
    EXPECT_EQ(trace.steps, 3);
    EXPECT_EQ(trace.resumedOnDeadOwner, 0);
    EXPECT_EQ(trace.resumedOnHiddenOwner, 0);
    EXPECT_EQ(bool(objRef), !destroy);
    if (!destroy) {
        EXPECT_FALSE(host->self.IsRunning());
        host->gameObject->SetActive(true);
        Step(3);
        EXPECT_EQ(trace.steps, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(, RoutineSelfKillTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Destroyed" : "Hidden"; });

} // namespace

namespace {
// Starts a counting routine from its own Update, once.
class StartsInUpdate : public Host {
  public:
    Trace* trace = nullptr;
    bool started = false;
    void Update() override {
        if (started) return;
        started = true;
        StartRoutine(CountFrames(trace, eng::Ref<Host>(this)));
    }
};
} // namespace

TEST_F(RoutineTest, RoutineStartedDuringUpdateWaitsForTheNextFrame) {
    auto* host = GetScene().CreateObject("updater")->AddComponent<StartsInUpdate>();
    host->trace = &trace;
    Step(); // Start, then Update starts the routine: its first step only
    EXPECT_EQ(trace.steps, 1)
        << "a next-frame wait begun in this frame's Update is not resumed in this frame";
    Step();
    EXPECT_EQ(trace.steps, 2);
    Step(3);
    EXPECT_EQ(trace.steps, 5);
}
