#include "platform/loop/StepClock.h"

#include <algorithm>
#include <cmath>

namespace eng {

FrameSteps StepsForFrame(double behind, double elapsed, double displayPeriod, double fixedStep, int maxSteps,
                         double maxElapsed) {
    FrameSteps out;
    if (!(fixedStep > 0)) return out;
    if (!(elapsed > 0)) elapsed = 0; // also NaN
    if (displayPeriod > 0) {
        const double beats = std::round(elapsed / displayPeriod);
        if (beats >= 1 && std::fabs(elapsed - beats * displayPeriod) < 0.05 * displayPeriod)
            elapsed = beats * displayPeriod;
    }
    out.behind = std::max(behind, 0.0) + std::min(elapsed, maxElapsed);
    // The tolerance keeps sums of periods that make a step exactly from falling a hair short.
    while (out.behind + 1e-9 >= fixedStep && out.steps < maxSteps) {
        out.behind -= fixedStep;
        ++out.steps;
    }
    if (out.behind + 1e-9 >= fixedStep) out.behind = 0; // too far behind to catch up
    out.behind = std::max(out.behind, 0.0);
    out.blend = float(std::min(out.behind / fixedStep, 1.0));
    return out;
}

} // namespace eng
