// The slowest frames of a session are kept, slowest first, whatever order they come in, and each
// line names where the frame's time went.
#include "platform/loop/SlowFrames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace eng;

namespace {

// Keeps the order Frames() gives, so comparing the result checks the sorting as well as which
// frames were kept.
std::vector<double> WorkOf(const SlowFrames& slow) {
    std::vector<double> work;
    for (const FrameBreakdown& f : slow.Frames()) work.push_back(f.workMs);
    return work;
}

TEST(SlowFramesTest, KeepsTheSlowestFirst) {
    struct Case {
        const char* name;
        std::size_t keep;
        std::vector<double> work;
        std::vector<double> kept;
    };
    // For example, keeping 3 of 2, 9, 1, 7, 3, 8: the first three all fit, then 7 displaces 1, 3
    // displaces 2 and 8 displaces 3, which leaves 9, 8, 7.
    const Case cases[] = {
        {"fewer than kept", 4, {2, 5, 1}, {5, 2, 1}},
        {"more than kept", 3, {2, 9, 1, 7, 3, 8}, {9, 8, 7}},
        {"ties keep the first", 2, {4, 4, 4}, {4, 4}},
        {"none kept", 0, {3, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowFrames slow(c.keep);
        long frame = 0;
        for (double ms : c.work) {
            FrameBreakdown f;
            f.frame = ++frame;
            f.workMs = ms;
            slow.Add(f);
        }
        EXPECT_EQ(WorkOf(slow), c.kept);
        EXPECT_EQ(slow.Lines().size(), c.kept.size());
    }
    // Equal times cannot show which frame is which, so this part goes by frame number: of three 4
    // ms frames, the first added must stay in front.
    SlowFrames slow(3);
    for (long frame : {1, 2, 3}) {
        FrameBreakdown f;
        f.frame = frame;
        f.workMs = 4;
        slow.Add(f);
    }
    EXPECT_EQ(slow.Frames().front().frame, 1);
}

TEST(SlowFramesTest, ALineSaysWhereTheTimeWent) {
    SlowFrames slow;
    FrameBreakdown f;
    f.frame = 6424;
    f.steps = 1;
    // The times are set by hand and printed as given; the parts come to 7.18, not 7.19. Costs left
    // unset, such as the pictures made ahead, are expected as 0.00.
    f.workMs = 7.19;
    f.stepMs = 0.2;
    f.drawMs = 0.23;
    f.presentMs = 6.75;
    f.costs.svgs = 2;
    f.costs.svgMs = 1.5;
    f.costs.texts = 3;
    f.costs.composeMs = 6.18;
    f.costs.sendMs = 0.58;
    f.costs.drawnArea = 2073600;
    slow.Add(f);
    // Stops the test here if there is no line, since the next check indexes the first one.
    ASSERT_EQ(slow.Lines().size(), 1u);
    EXPECT_EQ(slow.Lines()[0],
              "slow frame 6424: work 7.19 ms: 1 steps 0.20, draw 0.23 (pictures 2 in 1.50, made ahead 0.00, "
              "texts 3 rendered, 0.00 in all), present 6.75 (compose 6.18, send 0.58, 2073600 pixels)");
}

} // namespace
