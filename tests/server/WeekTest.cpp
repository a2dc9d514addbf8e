/*
 * Checks the conversions between millisecond timestamps, ISO weeks and board keys such as
 * "week-2027-W03". Dates with known weeks come first, then the bounds of a week, then which keys
 * parse. The cases crowd around New Year, where the ISO year and the calendar year can differ.
 */
#include "server/Week.h"

#include <gtest/gtest.h>

namespace srv {
namespace {

constexpr int64_t kDay = 86'400'000;

// Days since 1970-01-01 of the dates below, checked against `date -u -d DATE +%s`.
TEST(WeekTest, IsoWeeksOfDates) {
    struct Case {
        const char* date;
        int64_t ms;
        const char* key;
    };
    // The third and fourth rows are one millisecond apart and pin the change of week to Monday
    // 00:00.
    const Case cases[] = {
        {"1970-01-01 (a Thursday)", 0, "week-1970-W01"},
        {"2027-01-01 (Friday: last week of 2026)", 1'798'761'600'000, "week-2026-W53"},
        {"2027-01-03 23:59:59.999 (Sunday)", 1'799'020'800'000 - 1, "week-2026-W53"},
        {"2027-01-04 00:00 (Monday)", 1'799'020'800'000, "week-2027-W01"},
        {"2027-01-18 12:00", 1'799'020'800'000 + 14 * kDay + kDay / 2, "week-2027-W03"},
        {"2024-12-30 (Monday: week 1 of 2025)", 1'735'516'800'000, "week-2025-W01"},
        {"2021-01-03 (Sunday: week 53 of 2020)", 1'609'632'000'000, "week-2020-W53"},
        {"2023-12-31 (Sunday)", 1'703'980'800'000, "week-2023-W52"},
    };
    for (const Case& c : cases) EXPECT_EQ(WeekBoardKey(c.ms), c.key) << c.date;
}

TEST(WeekTest, AWeekStartsOnMondayMidnight) {
    // Time 0 is a Thursday, so its week starts three days earlier, at -259,200,000: the arithmetic
    // must round down for negative times as well.
    for (int64_t ms : {int64_t(0), int64_t(1'799'020'800'000), int64_t(1'735'516'800'000 + 3 * kDay + 5),
                       int64_t(1'609'632'000'000)}) {
        const IsoWeek w = IsoWeekOf(ms);
        const int64_t start = WeekStartMs(w);
        EXPECT_LE(start, ms);
        EXPECT_GT(start + 7 * kDay, ms);
        EXPECT_EQ(WeekBoardKey(start), WeekBoardKey(w));
        // One millisecond before the start is late Sunday and start - kDay is that Sunday's
        // midnight, so both must give the previous week's key.
        EXPECT_EQ(WeekBoardKey(start - 1), WeekBoardKey(IsoWeekOf(start - kDay)));
        EXPECT_NE(WeekBoardKey(start - 1), WeekBoardKey(w));
    }
}

TEST(WeekTest, ParsesOnlyWeeksThatExist) {
    struct Case {
        const char* key;
        bool ok;
    };
    // Week 53 depends on the year: 2026 has one, 2027 ends at W52. The other refusals are about
    // form: digit counts, letter case, a trailing space, a full-width digit.
    const Case cases[] = {
        {"week-2027-W03", true},   {"week-2026-W53", true},
        {"week-2020-W53", true},   {"week-2027-W52", true},
        {"week-2027-W53", false},  {"week-2027-W00", false},
        {"week-2027-W54", false},  {"week-2027-W3", false},
        {"week-27-W03", false},    {"week-2027W03", false},
        {"Week-2027-W03", false},  {"week-2027-w03", false},
        {"week-1969-W01", false},  {"week-２027-W03", false},
        {"week-2027-W03 ", false}, {"", false},
        {"week", false},           {"all", false},
    };
    for (const Case& c : cases) {
        auto w = ParseWeekBoardKey(c.key);
        EXPECT_EQ(bool(w), c.ok) << c.key;
        if (w) {
            // An accepted key must format back to exactly the same text, so no week has two
            // spellings.
            EXPECT_EQ(WeekBoardKey(*w), c.key);
        }
    }
}

} // namespace
} // namespace srv
