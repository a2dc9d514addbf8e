#include "app/FrameStats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A second and a half of frames at the given intervals (ms), each with the given work (ms).
FrameStats Session(const std::vector<double>& intervals, const std::vector<double>& work) {
    FrameStats stats(1000.0 / 60.0);
    auto t = Clock::time_point{} + std::chrono::hours(1);
    stats.AddPresented(t, 0.001);
    // Start-up: its first second is not counted, and the frames just after it are on time.
    for (int i = 0; i < 61; ++i) {
        t += std::chrono::microseconds(16667);
        stats.AddPresented(t, 0.002);
    }
    for (size_t i = 0; i < intervals.size(); ++i) {
        t += std::chrono::microseconds(long(intervals[i] * 1000));
        stats.AddPresented(t, work[i] / 1000.0);
    }
    return stats;
}

// On-time frames jitter around the period; only a frame that took another slot counts as missed,
// and only work over the period as too slow.
TEST(FrameStatsTest, MissedFramesAndSlowWorkAreJudgedAgainstThePeriod) {
    struct Case {
        const char* name;
        std::vector<double> intervals, work;
        long missed, slowWork;
    };
    const Case cases[] = {
        {"on time with jitter", {16.5, 16.9, 16.8, 16.5, 17.1}, {2, 3, 2, 2, 3}, 0, 0},
        {"one slot missed", {16.7, 33.3, 16.7}, {2, 17.5, 2}, 1, 1},
        {"late but within the slot", {24.0, 9.4}, {2, 2}, 0, 0},
        {"a long stall", {100.0}, {90.0}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameStats stats = Session(c.intervals, c.work);
        EXPECT_EQ(stats.MissedFrames(), c.missed);
        EXPECT_EQ(stats.WorkOverPeriod(), c.slowWork);
        EXPECT_NE(stats.JsonFields().find("\"missed_frames\":" + std::to_string(c.missed)), std::string::npos)
            << stats.JsonFields();
    }
    EXPECT_EQ(FrameStats().JsonFields(), "") << "nothing settled yet";
}

} // namespace
