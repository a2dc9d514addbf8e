// A window frame steps the game by its fixed step at any display rate: the steps over a second
// match the game's rate, each frame's drawing lies between the last two steps and moves on evenly,
// and the clock's jitter or a stall does not make a frame step twice or replay the stall.
#include "platform/loop/StepClock.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace eng;

namespace {

constexpr double kStep = 1.0 / 60.0;

struct RateCase {
    const char* name;
    int hz;
    double jitter; // the clock's error on each frame, alternately early and late, in seconds
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

const RateCase kRates[] = {
    {"At60Hz", 60, 0},
    {"At90Hz", 90, 0},
    {"At120Hz", 120, 0},
    {"At144Hz", 144, 0},
    {"At60HzWithJitter", 60, 3e-4},
    {"At120HzWithJitter", 120, 2e-4},
    {"At144HzWithJitter", 144, 2e-4},
};

class StepClockRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(StepClockRates, StepsAtTheGameRateAndDrawsEvenlyBetweenSteps) {
    const RateCase& c = GetParam();
    const double period = 1.0 / c.hz;
    double behind = 0, shownTime = 0;
    int steps = 0, most = 0;
    const int frames = c.hz * 2; // two seconds
    std::vector<double> advances;
    for (int f = 0; f < frames; ++f) {
        const double elapsed = period + (f % 2 == 0 ? c.jitter : -c.jitter);
        const FrameSteps s = StepsForFrame(behind, elapsed, period, kStep, 8, 1.0 / 3);
        ASSERT_GE(s.blend, 0.0f);
        ASSERT_LT(s.blend, 1.0f);
        behind = s.behind;
        steps += s.steps;
        most = std::max(most, s.steps);
        // The time the frame shows: the step before the last plus the blend of a step.
        const double shown = (steps - 1 + double(s.blend)) * kStep;
        if (f > 0) advances.push_back(shown - shownTime);
        shownTime = shown;
    }
    EXPECT_EQ(steps, 120) << "two seconds of the game's steps";
    EXPECT_LE(most, 1) << "no display at or above the game's rate needs two steps in a frame";
    // Each frame shows the game one display period later than the last: motion is even.
    for (double a : advances) ASSERT_NEAR(a, period, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(, StepClockRates, ::testing::ValuesIn(kRates), CaseName());

TEST(StepClock, ASlowFrameCatchesUpAndAStallIsDropped) {
    // A frame three display periods late at 120 Hz: the game steps once or twice to catch up.
    FrameSteps s = StepsForFrame(0, 3.0 / 120, 1.0 / 120, kStep, 8, 1.0 / 3);
    EXPECT_EQ(s.steps, 1);
    EXPECT_NEAR(s.blend, 0.5f, 1e-4f);
    // A second-long stall: at most a third of a second is stepped, and nothing carried after it.
    s = StepsForFrame(0, 1.0, 1.0 / 60, kStep, 8, 1.0 / 3);
    EXPECT_EQ(s.steps, 8);
    EXPECT_EQ(s.behind, 0);
    EXPECT_EQ(s.blend, 0.0f);
    // No time (a clock that did not move) and nonsense steps nothing.
    for (double elapsed : {0.0, -1.0, std::nan("")}) {
        s = StepsForFrame(0, elapsed, 1.0 / 60, kStep, 8, 1.0 / 3);
        EXPECT_EQ(s.steps, 0) << elapsed;
        EXPECT_EQ(s.behind, 0) << elapsed;
    }
}

} // namespace
