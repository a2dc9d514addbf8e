#pragma once
// ISO weeks in UTC: weeks start on Monday 00:00 UTC, and week 1 of a year is the one holding its
// first Thursday. Week boards are keyed "week-YYYY-Www" (two-digit week, W01 .. W52 or W53).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace srv {

struct IsoWeek {
    int year = 1970;
    int week = 1;
};

IsoWeek IsoWeekOf(int64_t atMs);
// "week-2027-W03".
std::string WeekBoardKey(int64_t atMs);
std::string WeekBoardKey(IsoWeek week);
// The week a key names; none unless it is exactly "week-YYYY-Www" of a week that exists (W53 only in
// the years that have one), with the year from 1970 to 9999.
std::optional<IsoWeek> ParseWeekBoardKey(std::string_view key);
// Monday 00:00 UTC of the week, in milliseconds.
int64_t WeekStartMs(IsoWeek week);

} // namespace srv
