// The in-memory rank order against a plain sort of the same entries, over random writes.
#include "server/Leaderboards.h"
#include "server/TestStores.h"
#include "server/Week.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace srv::test {
namespace {

// Checks the ranking kept in memory by Leaderboards: changes go in through Apply, or runs through
// the store, and Rank, Top and Around must agree with an order worked out in the test. The tests
// load "all" before they use it, while week boards are loaded by the first read. Cursors are
// tested both as text and as places in a changing list. Times are built from this instant, the
// start of a week, so adding whole weeks moves a run to another board.
constexpr int64_t kAt = 1'799'020'800'000; // Monday 2027-01-04

struct Row {
    std::string player;
    int64_t score, at;
};

// Higher score, then earlier, then the smaller id: the documented order.
std::vector<Row> Sorted(const std::map<std::string, std::pair<int64_t, int64_t>>& entries) {
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const auto& [p, e] : entries) rows.push_back({p, e.first, e.second});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // Ids compare as text, so on equal score and time "p10" comes before "p2".
        if (a.score != b.score) return a.score > b.score;
        if (a.at != b.at) return a.at < b.at;
        return a.player < b.player;
    });
    return rows;
}

TEST(LeaderboardsTest, RanksPagesAndNeighboursMatchASortedList) {
    TempDir dir;
    auto store = OpenStore(FreshStoreUrl("sqlite", dir));
    Leaderboards boards(*store, 2);
    boards.Load("all");
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::map<std::string, std::pair<int64_t, int64_t>> truth;
    for (int step = 0; step < 3000; ++step) {
        const std::string player = "p" + std::to_string(random() % 300);
        // A change without an entry is a removal. It may name a player who has no entry, which
        // must do no harm.
        BoardChange change{"all", player, std::nullopt};
        if (random() % 10 == 0) {
            truth.erase(player);
        } else {
            // Few distinct scores and times, so that ties are common.
            const int64_t score = int64_t(random() % 40), at = kAt + int64_t(random() % 5);
            change.entry = BoardEntry{"all", player, "N" + player, score, at, "r"};
            // The newest write replaces the old one even when its score is lower, so Apply must
            // not keep the better of the two.
            truth[player] = {score, at};
        }
        boards.Apply({change});
        // The full comparison is costly, so it runs after every 500th write: six times, the last
        // at step 2999.
        if (step % 500 != 499) continue;

        const std::vector<Row> sorted = Sorted(truth);
        ASSERT_EQ(boards.Size("all"), sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i) {
            auto rank = boards.Rank("all", sorted[i].player);
            ASSERT_TRUE(rank);
            EXPECT_EQ(rank->rank, int64_t(i) + 1);
            EXPECT_EQ(rank->of, int64_t(sorted.size()));
            EXPECT_EQ(rank->score, sorted[i].score);
        }
        // Pages of 7 through cursors cover the list once, in order.
        std::vector<std::string> paged;
        std::optional<Cursor> after;
        for (;;) {
            TopPage page = boards.Top("all", after, 7);
            for (const RankedEntry& e : page.entries) {
                // Ranks run on across pages: the first entry of the second page has rank 8, not 1.
                EXPECT_EQ(e.rank, int64_t(paged.size()) + 1);
                EXPECT_EQ(e.name, "N" + e.playerId);
                paged.push_back(e.playerId);
            }
            if (!page.next) break;
            // The cursor goes through its text form, as a client sends it back.
            after = ParseCursor(FormatCursor(*page.next));
            // An empty cursor means the top of the list, so going on after a failed parse would
            // page from the start again without end.
            ASSERT_TRUE(after);
        }
        ASSERT_EQ(paged.size(), sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(paged[i], sorted[i].player);
        for (size_t i = 0; i < sorted.size(); i += 17) {
            auto around = boards.Around("all", sorted[i].player, 3);
            ASSERT_TRUE(around);
            // The window is cut at both ends of the list: i = 0 gives places 0 to 3, and i = 17 in
            // a long list gives 14 to 20. Testing i >= 3 first keeps the unsigned subtraction from
            // wrapping.
            const size_t first = i >= 3 ? i - 3 : 0, last = std::min(sorted.size() - 1, i + 3);
            ASSERT_EQ(around->size(), last - first + 1);
            for (size_t j = first; j <= last; ++j) EXPECT_EQ((*around)[j - first].playerId, sorted[j].player);
        }
    }
    EXPECT_FALSE(boards.Rank("all", "never"));
    EXPECT_FALSE(boards.Around("all", "never", 3));
}

// The scores are 100 down to 96, so the first page is p0 and p1 and its cursor marks the place of
// p1. With p1 gone, the next page still starts at p2, whose rank has moved from 3 to 2 because
// ranks are counted at the time of the read.
TEST(LeaderboardsTest, ACursorOfAnEntryThatLeftStillFindsItsPlace) {
    TempDir dir;
    auto store = OpenStore(FreshStoreUrl("sqlite", dir));
    Leaderboards boards(*store, 2);
    boards.Load("all");
    for (int i = 0; i < 5; ++i)
        boards.Apply({{"all", "p" + std::to_string(i),
                       BoardEntry{"all", "p" + std::to_string(i), "n", 100 - i, kAt, "r"}}});
    TopPage first = boards.Top("all", std::nullopt, 2);
    ASSERT_TRUE(first.next);
    boards.Apply({{"all", "p1", std::nullopt}}); // the last entry of the page goes
    TopPage second = boards.Top("all", first.next, 2);
    ASSERT_EQ(second.entries.size(), 2u);
    EXPECT_EQ(second.entries[0].playerId, "p2");
    EXPECT_EQ(second.entries[0].rank, 2);
}

// The form is score.time.id. Signs, leading zeros, numbers too large for 64 bits and other
// characters in the id are refused, yet a plain 0 is a valid score.
TEST(LeaderboardsTest, CursorsOutsideTheirFormAreRefused) {
    for (const char* bad : {"", "1", "1.2", "1.2.", "-1.2.p", "1.-2.p", "01.2.p", "1.2.p q", "1.2.p/",
                            "a.2.p", "99999999999999999999.1.p", "1.2.p.3"})
        EXPECT_FALSE(ParseCursor(bad)) << bad;
    auto ok = ParseCursor("0.1799020800000.abc_D-9");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->score, 0);
    EXPECT_EQ(ok->atMs, 1799020800000);
    EXPECT_EQ(ok->playerId, "abc_D-9");
}

TEST(LeaderboardsTest, PastWeeksLoadOnReadAndTheOldestGo) {
    TempDir dir;
    auto store = OpenStore(FreshStoreUrl("sqlite", dir));
    store->CreatePlayer({{"p", "P", false, 0}, std::string(64, 'a')});
    const int64_t week = 7 * 86'400'000LL;
    // Five runs one week apart fill five week boards with one entry each, scoring 10 to 14.
    for (int i = 0; i < 5; ++i)
        store->SubmitRun({"r" + std::to_string(i), "p", 10 + i, kAt + i * week, RunStatus::Ranked, "", ""});
    Leaderboards boards(*store, 2);
    boards.Load("all");
    for (int i = 0; i < 5; ++i) {
        // No week was loaded beforehand, so this read has to fetch the board from the store.
        auto rank = boards.Rank(WeekBoardKey(kAt + i * week), "p");
        ASSERT_TRUE(rank) << i;
        EXPECT_EQ(rank->score, 10 + i);
    }
    // "all" and at most 2 + 1 weeks stay.
    EXPECT_EQ(boards.LoadedBoards().size(), 4u);
    EXPECT_EQ(boards.Rank(WeekBoardKey(kAt), "p")->score, 10); // read again from the store
}

} // namespace
} // namespace srv::test
