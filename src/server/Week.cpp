/*
 * Converts between millisecond timestamps, day counts from 1970-01-01 and ISO weeks in plain
 * integer arithmetic. A timestamp is floored to a day, and that day's week is found through its
 * Thursday. The way back starts from 4 January. The key parser uses the same path to learn how
 * many weeks a year has.
 */
#include "server/Week.h"

#include <cstdio>

namespace srv {
namespace {

constexpr int64_t kDayMs = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (the well-known era arithmetic).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    // Day of the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

int YearOfDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return int(int64_t(yoe) + era * 400 + (m <= 2));
}

// Monday = 1 .. Sunday = 7; day 0 was a Thursday.
int IsoWeekday(int64_t days) { return int(((days + 3) % 7 + 7) % 7) + 1; }

IsoWeek WeekOfDays(int64_t days) {
    // The Thursday decides the year: Friday 1 January 2027 goes back to 31 December 2026, hence
    // week 53 of 2026.
    const int64_t thursday = days - (IsoWeekday(days) - 1) + 3;
    const int year = YearOfDays(thursday);
    return {year, int((thursday - DaysFromCivil(year, 1, 1)) / 7) + 1};
}

int64_t WeekStartDays(IsoWeek w) {
    const int64_t jan4 = DaysFromCivil(w.year, 1, 4); // always in week 1
    return jan4 - (IsoWeekday(jan4) - 1) + 7 * int64_t(w.week - 1);
}

// Plain division truncates toward zero and would put -1 ms on day 0; this gives day -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

IsoWeek IsoWeekOf(int64_t atMs) { return WeekOfDays(FloorDiv(atMs, kDayMs)); }

std::string WeekBoardKey(IsoWeek week) {
    char text[32];
    std::snprintf(text, sizeof text, "week-%04d-W%02d", week.year, week.week);
    return text;
}

std::string WeekBoardKey(int64_t atMs) { return WeekBoardKey(IsoWeekOf(atMs)); }

std::optional<IsoWeek> ParseWeekBoardKey(std::string_view key) {
    // "week-YYYY-Www": 13 characters, fixed places.
    if (key.size() != 13 || key.substr(0, 5) != "week-" || key[9] != '-' || key[10] != 'W')
        return std::nullopt;
    auto digits = [&](size_t from, size_t count, int& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (key[i] < '0' || key[i] > '9') return false;
            out = out * 10 + (key[i] - '0');
        }
        return true;
    };
    IsoWeek w;
    if (!digits(5, 4, w.year) || !digits(11, 2, w.week)) return std::nullopt;
    if (w.year < 1970 || w.week < 1) return std::nullopt;
    // 28 December is seven days before 4 January, so it lies in the last week: 53 for 2026, 52 for
    // 2027.
    const int lastWeek = WeekOfDays(DaysFromCivil(w.year, 12, 28)).week;
    if (w.week > lastWeek) return std::nullopt;
    return w;
}

int64_t WeekStartMs(IsoWeek week) { return WeekStartDays(week) * kDayMs; }

} // namespace srv
