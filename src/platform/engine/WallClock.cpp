/*
 * Reads the system clock unless Set has installed another source, held in one function-local
 * static.
 */
#include "platform/engine/WallClock.h"

#include <utility>

namespace eng {
namespace {
WallClock::Source& Override() {
    static WallClock::Source source;
    return source;
}
} // namespace

std::chrono::system_clock::time_point WallClock::Now() {
    const auto& source = Override();
    // An empty std::function tests false, which selects the system clock.
    return source ? source() : std::chrono::system_clock::now();
}

int64_t WallClock::NowUtcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
}

void WallClock::Set(Source source) { Override() = std::move(source); }

} // namespace eng
