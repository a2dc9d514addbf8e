// Background workers step aside for the frame, and only themselves: the thread that asks is moved,
// never the main thread beside it.
#include "platform/engine/Platform.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using eng::Platform;

#ifdef __linux__
struct Seen {
    int policy = -1;
    int nice = 0;
};

// Zero asks for the calling thread's policy. Linux keeps the nice value per thread, so passing the
// thread id reads this thread's value and not the main thread's.
Seen ThisThread() {
    Seen s;
    s.policy = sched_getscheduler(0);
    s.nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return s;
}

// Each step gets a new thread, because a changed priority stays with its thread. The reading is
// taken on that same thread after the step, and join makes it complete before it is returned.
template <class Step> Seen OnAWorker(Step step) {
    Seen seen;
    std::thread worker([&] {
        step();
        seen = ThisThread();
    });
    worker.join();
    return seen;
}

TEST(WorkerPriorityTest, AnIdleWorkerRunsOnlyWhenTheCoreIsFreeAndTheMainThreadKeepsItsPlace) {
    const Seen mainBefore = ThisThread();
    const Seen idle = OnAWorker([] { Platform::IdleThisThread(); });
    EXPECT_EQ(idle.policy, SCHED_IDLE);
    const Seen lowered = OnAWorker([] { Platform::LowerThisThreadsPriority(); });
    EXPECT_EQ(lowered.policy, SCHED_OTHER);
    // A higher nice value means a lower priority.
    EXPECT_GE(lowered.nice, 10);

    const Seen mainAfter = ThisThread();
    EXPECT_EQ(mainAfter.policy, mainBefore.policy);
    EXPECT_EQ(mainAfter.nice, mainBefore.nice);
}
#endif

} // namespace
