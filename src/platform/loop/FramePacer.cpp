#include "platform/loop/FramePacer.h"

#include <thread>

namespace eng {

void FramePacer::Wait(int fps) {
    using clock = std::chrono::steady_clock;
    if (fps <= 0) return;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
    _deadline += period;
    const auto after = clock::now();
    if (after > _deadline + period) _deadline = after; // fell far behind: start a new schedule
    // Sleep right up to the deadline: the kernel wakes us a few tens of microseconds late at worst,
    // which the fixed schedule absorbs, where spinning on yield for the last millisecond burnt a core.
    std::this_thread::sleep_until(_deadline);
}

} // namespace eng
