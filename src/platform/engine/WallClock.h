#pragma once
// The calendar time of the device, in UTC. Game rules never read it (they read Time); the platform
// services that outlive a session (reminders, leaderboard entries) do. Tests replace it so that
// "a day later" needs no waiting.
#include <chrono>
#include <cstdint>
#include <functional>

namespace eng {

class WallClock {
  public:
    using Source = std::function<std::chrono::system_clock::time_point()>;

    static std::chrono::system_clock::time_point Now();
    // Whole seconds since 1970-01-01 00:00 UTC.
    static int64_t NowUtcSeconds();
    // Replaces the system clock for the whole process; an empty source restores it.
    static void Set(Source source);
};

} // namespace eng
