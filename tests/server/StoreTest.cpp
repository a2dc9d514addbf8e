// The store contract, run against every store kind that the environment offers.
#include "server/TestStores.h"
#include "server/Week.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace srv::test {
namespace {

// Monday 2027-01-04 00:00 UTC: the first day of week-2027-W01.
constexpr int64_t kWeek1 = 1'799'020'800'000;
// Milliseconds, 24 * 60 * 60 * 1000. Times here are UTC, so adding whole days or weeks to kWeek1
// stays at midnight with no clock shifts to allow for.
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kWeek = 7 * kDay;

// GoogleTest builds a new fixture for each test and each store kind, so every test starts with its
// own store, directory and token counter. The parameter is the store kind.
class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override { store = OpenStore(FreshStoreUrl(GetParam(), dir)); }

    // Without a name the player is called by its id. The pre-incremented counter gives each player
    // a different token hash, 64 times 'b' for the first and 'c' for the second, because a
    // repeated hash makes CreatePlayer throw.
    void AddPlayer(const std::string& id, const std::string& name = "") {
        store->CreatePlayer(
            {{id, name.empty() ? id : name, false, kWeek1}, std::string(64, char('a' + ++tokens))});
    }
    // Submits one run and hands back the store's verdict. The defaults describe an already ranked
    // run, so a test names a status or recording only where it matters.
    SubmitResult Run(const std::string& runId, const std::string& player, int64_t score, int64_t at,
                     RunStatus status = RunStatus::Ranked, const std::string& recording = "rec") {
        RunRecord r;
        r.runId = runId;
        r.playerId = player;
        r.score = score;
        r.atMs = at;
        r.status = status;
        r.recording = recording;
        return store->SubmitRun(r);
    }
    // player -> (score, run) of a board.
    std::map<std::string, std::pair<int64_t, std::string>> Board(const std::string& board) {
        std::map<std::string, std::pair<int64_t, std::string>> out;
        // The map sorts by player id, so the order in which the store visits entries is lost here,
        // and a second entry for one player would overwrite the first.
        store->ForEachEntry(board, [&](const BoardEntry& e) { out[e.playerId] = {e.score, e.runId}; });
        return out;
    }

    // Declared before the store on purpose: members are destroyed in reverse order, so the store
    // is gone before the directory that may hold its file.
    TempDir dir;
    std::unique_ptr<Store> store;
    int tokens = 0;
};

TEST_P(StoreTest, PlayersAreFoundByIdAndTokenHashAndRenamed) {
    store->CreatePlayer({{"p1", "Zed", false, 5}, std::string(64, 'f')});
    auto byHash = store->PlayerByTokenHash(std::string(64, 'f'));
    ASSERT_TRUE(byHash);
    EXPECT_EQ(byHash->id, "p1");
    EXPECT_EQ(byHash->name, "Zed");
    EXPECT_EQ(byHash->createdAtMs, 5);
    EXPECT_FALSE(store->PlayerByTokenHash(std::string(64, 'e')));
    EXPECT_FALSE(store->FindPlayer("p2"));

    // The name holds letters outside ASCII, so this also checks that text comes back byte for
    // byte.
    EXPECT_TRUE(store->RenamePlayer("p1", "Zoë Ä"));
    EXPECT_EQ(store->FindPlayer("p1")->name, "Zoë Ä");
    EXPECT_FALSE(store->RenamePlayer("nobody", "X"));
    // A taken id or token hash is a fault of the caller, never a silent overwrite.
    EXPECT_THROW(store->CreatePlayer({{"p1", "Again", false, 6}, std::string(64, 'd')}), StoreError);
    // The id p9 is free here; only the token hash collides with p1's. The attempt before it is the
    // reverse, a taken id with a fresh hash.
    EXPECT_THROW(store->CreatePlayer({{"p9", "Again", false, 6}, std::string(64, 'f')}), StoreError);
    EXPECT_EQ(store->FindPlayer("p1")->name, "Zoë Ä");
}

TEST_P(StoreTest, TheSameRunIdIsOneRun) {
    AddPlayer("a");
    AddPlayer("b");
    EXPECT_EQ(Run("r1", "a", 10, kWeek1).outcome, SubmitOutcome::Stored);
    struct Case {
        const char* what;
        std::string player;
        int64_t score;
        std::string recording;
        SubmitOutcome outcome;
    };
    // Each conflict case changes exactly one field of the stored run, so a failure points at the
    // field that the store failed to compare.
    const Case cases[] = {
        {"the same run again", "a", 10, "rec", SubmitOutcome::Repeated},
        {"another player", "b", 10, "rec", SubmitOutcome::Conflict},
        {"another score", "a", 11, "rec", SubmitOutcome::Conflict},
        {"another recording", "a", 10, "other", SubmitOutcome::Conflict},
    };
    for (const Case& c : cases) {
        // The time is a second later than the stored one in every case. The first case still
        // counts as a repeat, so a differing time alone is no conflict.
        SubmitResult r = Run("r1", c.player, c.score, kWeek1 + 1000, RunStatus::Ranked, c.recording);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // Whatever was sent, the result carries the run as first stored: player a, score 10, the
        // original time.
        EXPECT_EQ(r.run.playerId, "a") << c.what;
        EXPECT_EQ(r.run.score, 10) << c.what;
        EXPECT_EQ(r.run.atMs, kWeek1) << c.what;
        EXPECT_TRUE(r.changes.empty()) << c.what;
    }
    // The conflicting score of 11 must not have leaked onto the board.
    EXPECT_EQ(Board("all").at("a").first, 10);
    EXPECT_EQ(store->Stats().runs, 1);
}

TEST_P(StoreTest, BestAndTiesFollowScoreThenTime) {
    struct Step {
        std::string run;
        int64_t score;
        int64_t at;
        bool takesAll; // the run becomes the all-time entry
    };
    // The order matters, as each step is judged against the best so far. A score of 50 at +5000
    // survives 40 and a later 50, loses to the 50 at +1000, and that one loses to 60 although the
    // 60 came later.
    const Step steps[] = {
        {"first", 50, kWeek1 + 5000, true},
        {"lower", 40, kWeek1 + 6000, false},
        {"same-later", 50, kWeek1 + 7000, false},
        // Verified late but scored earlier: the earlier of two equal scores ranks higher.
        {"same-earlier", 50, kWeek1 + 1000, true},
        {"higher", 60, kWeek1 + 8000, true},
    };
    AddPlayer("p");
    std::string expected;
    for (const Step& s : steps) {
        SubmitResult r = Run(s.run, "p", s.score, s.at);
        // When a run does not take the board, the expected holder carries over from an earlier
        // step.
        if (s.takesAll) expected = s.run;
        EXPECT_EQ(Board("all").at("p").second, expected) << s.run;
        // Only changes to the all-time board are counted, since the same run can change its week's
        // board too. A run that does not take the entry must report no change for it.
        EXPECT_EQ(std::count_if(r.changes.begin(), r.changes.end(), [](auto& c) { return c.board == "all"; }),
                  s.takesAll ? 1 : 0)
            << s.run;
    }
    auto entry = store->FindEntry("all", "p");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->score, 60);
    EXPECT_EQ(entry->atMs, kWeek1 + 8000);
    EXPECT_EQ(entry->name, "p");
}

TEST_P(StoreTest, WeekBoardsHoldTheBestOfTheirWeek) {
    AddPlayer("p");
    AddPlayer("q");
    Run("w1", "p", 100, kWeek1 + kDay);
    // A score of 30 is no match for p's 100 overall, yet it leads p's second week: each week is
    // judged on its own runs.
    Run("w2-low", "p", 30, kWeek1 + kWeek + 2 * kDay);
    // Exactly Monday 00:00, the first millisecond of the second week, so the start of a week is
    // inclusive.
    Run("w2-q", "q", 70, kWeek1 + kWeek);
    // A run one millisecond before Monday belongs to the week before.
    Run("w0", "q", 5, kWeek1 - 1);

    EXPECT_EQ(Board("all"), (std::map<std::string, std::pair<int64_t, std::string>>{{"p", {100, "w1"}},
                                                                                    {"q", {70, "w2-q"}}}));
    EXPECT_EQ(Board("week-2027-W01"),
              (std::map<std::string, std::pair<int64_t, std::string>>{{"p", {100, "w1"}}}));
    EXPECT_EQ(Board("week-2027-W02"), (std::map<std::string, std::pair<int64_t, std::string>>{
                                          {"p", {30, "w2-low"}}, {"q", {70, "w2-q"}}}));
    // That millisecond falls on Sunday 2027-01-03, which ISO weeks count as week 53 of 2026. The
    // year in a board's name is the week's year, not the calendar year.
    EXPECT_EQ(Board("week-2026-W53"),
              (std::map<std::string, std::pair<int64_t, std::string>>{{"q", {5, "w0"}}}));
    EXPECT_TRUE(Board("week-2027-W03").empty());
}

TEST_P(StoreTest, PendingRunsRankOrAreRefusedOnce) {
    AddPlayer("p");
    EXPECT_TRUE(Run("a", "p", 10, kWeek1 + 2, RunStatus::Pending).changes.empty());
    // Submitted after run a but with an earlier time, so that the order of the pending list below
    // can only come from the time.
    Run("b", "p", 20, kWeek1 + 1, RunStatus::Pending);
    Run("c", "p", 5, kWeek1 + 3, RunStatus::Refused);
    EXPECT_TRUE(Board("all").empty());

    auto pending = store->PendingRuns(10);
    // Run c was refused on arrival and so never waits for a decision.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].runId, "b"); // oldest first
    EXPECT_EQ(pending[0].recording, "rec");
    // The argument caps how many runs are returned.
    EXPECT_EQ(store->PendingRuns(1).size(), 1u);

    auto ranked = store->SetRunStatus("a", RunStatus::Ranked, "");
    ASSERT_TRUE(ranked);
    EXPECT_EQ(ranked->size(), 2u); // all and its week
    // Run b has the higher score, 20 against 10, but is still pending, and pending runs do not
    // hold a place.
    EXPECT_EQ(Board("all").at("p").second, "a");
    auto refused = store->SetRunStatus("b", RunStatus::Refused, "recording does not replay");
    ASSERT_TRUE(refused);
    // A result that is present but empty means the run was settled without touching a board. No
    // result at all, as checked below, means there was nothing pending to settle.
    EXPECT_TRUE(refused->empty());
    EXPECT_EQ(store->FindRun("b")->reason, "recording does not replay");
    EXPECT_EQ(store->FindRun("b")->status, RunStatus::Refused);

    // Settled runs stay settled.
    EXPECT_FALSE(store->SetRunStatus("a", RunStatus::Refused, "late"));
    EXPECT_FALSE(store->SetRunStatus("b", RunStatus::Ranked, ""));
    // A run refused at submission counts as settled too, although SetRunStatus never touched it.
    EXPECT_FALSE(store->SetRunStatus("c", RunStatus::Ranked, ""));
    EXPECT_FALSE(store->SetRunStatus("missing", RunStatus::Ranked, ""));
    EXPECT_EQ(Board("all").at("p").second, "a");
    EXPECT_TRUE(store->PendingRuns(10).empty());
}

TEST_P(StoreTest, RemovingARunFallsBackToTheNextBest) {
    AddPlayer("p");
    AddPlayer("q");
    Run("old-best", "p", 80, kWeek1 + kDay);           // week 1
    Run("week2-best", "p", 90, kWeek1 + kWeek + kDay); // week 2, the all-time best
    Run("week2-next", "p", 60, kWeek1 + kWeek + 2 * kDay);
    // The highest score of all, but refused. If the search for a replacement ignored the status,
    // this run would surface once week2-best is gone.
    Run("refused", "p", 95, kWeek1 + kWeek + 3 * kDay, RunStatus::Refused);
    Run("q-run", "q", 85, kWeek1 + kWeek);

    struct Step {
        std::string run;
        std::map<std::string, std::string> expected; // board -> p's run, "" for no entry
    };
    // Each step builds on the removals before it. Without the 90, the all-time entry falls back to
    // 80 from week 1 while week 2 falls back to 60; without the 60, only week 2 loses its entry.
    const Step steps[] = {
        {"week2-best", {{"all", "old-best"}, {"week-2027-W01", "old-best"}, {"week-2027-W02", "week2-next"}}},
        {"week2-next", {{"all", "old-best"}, {"week-2027-W01", "old-best"}, {"week-2027-W02", ""}}},
        {"old-best", {{"all", ""}, {"week-2027-W01", ""}, {"week-2027-W02", ""}}},
    };
    for (const Step& s : steps) {
        auto removed = store->RemoveRun(s.run, "removed by operator", kWeek1 + 3 * kWeek);
        ASSERT_TRUE(removed) << s.run;
        EXPECT_EQ(removed->playerId, "p");
        for (const auto& [board, run] : s.expected) {
            auto entries = Board(board);
            if (run.empty()) {
                EXPECT_EQ(entries.count("p"), 0u) << s.run << " " << board;
            } else {
                // Indexing a missing player yields an empty run id, so an absent entry shows up as
                // a failed comparison rather than a crash.
                EXPECT_EQ(entries["p"].second, run) << s.run << " " << board;
            }
        }
        // The reported changes must agree with the boards as they now stand. A change without an
        // entry says that the player has left that board.
        for (const BoardChange& c : removed->changes) {
            auto now = store->FindEntry(c.board, "p");
            EXPECT_EQ(bool(c.entry), bool(now)) << s.run << " " << c.board;
            if (c.entry && now) {
                EXPECT_EQ(c.entry->runId, now->runId);
            }
        }
        // Removal keeps the record and marks it refused, which is what lets the store recognise
        // the id if it is submitted again.
        EXPECT_EQ(store->FindRun(s.run)->status, RunStatus::Refused);
    }
    EXPECT_EQ(Board("all").at("q").second, "q-run");
    // Twice is no change; an unknown run is none; a removed run cannot come back under its id.
    auto again = store->RemoveRun("old-best", "again", kWeek1 + 3 * kWeek);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->changes.empty());
    EXPECT_FALSE(store->RemoveRun("never", "x", 0));
    // The check accepts either a repeat or a conflict; what matters is that the run is not stored
    // anew.
    EXPECT_NE(Run("old-best", "p", 80, kWeek1 + kDay).outcome, SubmitOutcome::Stored);

    auto actions = store->ActionsSince(0, 100);
    // Three removals plus the repeated one, which is logged although it changed nothing. The
    // unknown run leaves no action.
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].action, "remove-run");
    EXPECT_EQ(actions[0].subject, "week2-best");
    EXPECT_EQ(store->LastActionSeq(), actions.back().seq);
    // The given sequence number is itself excluded: after the second of four actions, two remain.
    EXPECT_EQ(store->ActionsSince(actions[1].seq, 100).size(), 2u);
}

TEST_P(StoreTest, ABanClearsTheBoardsAndKeepsThePlayerOff) {
    AddPlayer("p");
    AddPlayer("q");
    Run("p1", "p", 10, kWeek1);
    Run("q1", "q", 20, kWeek1);
    // With no actions yet the last sequence number is 0, so asking for actions since 0 returns the
    // log from its start.
    EXPECT_EQ(store->LastActionSeq(), 0);
    EXPECT_TRUE(store->BanPlayer("p", kWeek1 + 1));
    // Banning twice still succeeds, and is logged a second time, as the count of two actions below
    // shows. Only an unknown player gives false.
    EXPECT_TRUE(store->BanPlayer("p", kWeek1 + 2));
    EXPECT_FALSE(store->BanPlayer("nobody", kWeek1 + 2));
    EXPECT_TRUE(store->FindPlayer("p")->banned);
    EXPECT_EQ(Board("all").count("p"), 0u);
    EXPECT_EQ(Board("week-2027-W01").count("p"), 0u);
    EXPECT_EQ(Board("all").count("q"), 1u);

    // A banned player's 99 would top the board, but the submission changes nothing on it.
    EXPECT_TRUE(Run("p2", "p", 99, kWeek1 + 3).changes.empty());
    Run("p3", "p", 98, kWeek1 + 4, RunStatus::Pending);
    // The pending run can still be settled, so a result is present, but ranking it puts nothing on
    // a board.
    EXPECT_TRUE(store->SetRunStatus("p3", RunStatus::Ranked, "")->empty());
    EXPECT_EQ(Board("all").count("p"), 0u);
    auto actions = store->ActionsSince(0, 10);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].action, "ban");
    EXPECT_EQ(actions[0].subject, "p");
}

TEST_P(StoreTest, StatsCountPlayersRunsAndBoards) {
    AddPlayer("p");
    AddPlayer("q");
    AddPlayer("r");
    Run("1", "p", 10, kWeek1);
    Run("2", "q", 10, kWeek1 + kWeek);
    Run("3", "q", 10, kWeek1 + kWeek + 1, RunStatus::Pending);
    Run("4", "r", 10, kWeek1 + kWeek + 2, RunStatus::Refused);
    store->BanPlayer("r", kWeek1 + kWeek + 3);
    StoreStats s = store->Stats();
    // A banned player still counts as a player, and the refused run still counts among the four
    // runs.
    EXPECT_EQ(s.players, 3);
    EXPECT_EQ(s.bannedPlayers, 1);
    EXPECT_EQ(s.runs, 4);
    EXPECT_EQ(s.rankedRuns, 2);
    EXPECT_EQ(s.pendingRuns, 1);
    EXPECT_EQ(s.refusedRuns, 1);
    // The all-time board comes first, then the weeks from newest to oldest. Week 2 has one entry
    // because run 3 is only pending and run 4 is refused.
    EXPECT_EQ(s.boards, (std::vector<std::pair<std::string, int64_t>>{
                            {"all", 2}, {"week-2027-W02", 1}, {"week-2027-W01", 1}}));
}

TEST_P(StoreTest, EntriesCarryTheCurrentName) {
    AddPlayer("p", "Before");
    Run("1", "p", 10, kWeek1);
    // Renamed after the run was ranked, so a name frozen into the entry at that time would show up
    // as "Before".
    store->RenamePlayer("p", "After");
    std::vector<std::string> names;
    store->ForEachEntry("all", [&](const BoardEntry& e) { names.push_back(e.name); });
    EXPECT_EQ(names, std::vector<std::string>{"After"});
    EXPECT_EQ(store->FindEntry("all", "p")->name, "After");
    EXPECT_FALSE(store->FindEntry("all", "nobody"));
}

TEST_P(StoreTest, ImportsFollowTheSameRules) {
    std::vector<NewPlayer> players;
    std::vector<RunRecord> runs;
    for (int i = 0; i < 200; ++i) {
        const std::string id = "p" + std::to_string(i);
        // The number in front makes each token hash unique.
        players.push_back({{id, id, false, 0}, std::to_string(i) + std::string(60, 'x')});
        runs.push_back({"r" + std::to_string(i), id, i, kWeek1 + i, RunStatus::Ranked, "", ""});
        // A second run at the same time with half the score, rounded down: p7 gets 7 and 3, so r7
        // must win. For p0 both scores are 0, which leaves a complete tie.
        runs.push_back({"s" + std::to_string(i), id, i / 2, kWeek1 + i, RunStatus::Ranked, "", ""});
    }
    store->ImportPlayers(players);
    store->ImportRuns(runs);
    store->ImportRuns(runs); // already stored: skipped
    auto all = Board("all");
    ASSERT_EQ(all.size(), 200u);
    EXPECT_EQ(all["p7"], std::make_pair(int64_t(7), std::string("r7")));
    EXPECT_EQ(all["p0"].second, "r0"); // equal score and time: the first stays
    // Two runs for each of 200 players; importing the same list again added none.
    EXPECT_EQ(store->Stats().runs, 400);
}

// Runs every StoreTest once for each kind that StoreKinds returns. The kind also becomes the
// suffix of the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::ValuesIn(StoreKinds()),
                         [](const auto& info) { return info.param; });

TEST(SqliteStoreTest, KeepsItsWritesAcrossReopening) {
    TempDir dir;
    const std::string url = FreshStoreUrl("sqlite", dir);
    {
        // This store lives only inside the inner block and is destroyed at its end, so the second
        // OpenStore has to find the data in what was written, not in a shared object.
        auto store = OpenStore(url);
        store->CreatePlayer({{"p", "Zed", false, 1}, std::string(64, 'a')});
        store->SubmitRun({"r", "p", 42, kWeek1, RunStatus::Ranked, "", "rec"});
    }
    auto store = OpenStore(url);
    EXPECT_EQ(store->FindEntry("all", "p")->score, 42);
    EXPECT_EQ(store->FindRun("r")->recording, "rec");
}

TEST(StoreUrlTest, RefusesWhatItCannotOpen) {
    TempDir dir;
    struct Case {
        std::string url;
        std::string message;
    };
    const Case cases[] = {
        {"mysql:whatever", "expected sqlite:PATH or postgres:CONNINFO"},
        {"sqlite:", "expected sqlite:PATH or postgres:CONNINFO"},
        {"", "expected sqlite:PATH or postgres:CONNINFO"},
        {"sqlite:" + (dir.Path() / "missing" / "store.db").string(), "cannot open"},
    };
    for (const Case& c : cases) {
        // Caught by hand rather than with EXPECT_THROW because the message is checked as well. An
        // exception of another type is not caught here and fails the test.
        try {
            OpenStore(c.url);
            ADD_FAILURE() << c.url << " opened";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.url << ": " << e.what();
        }
    }
}

TEST(SqliteStoreTest, ADamagedFileIsAClearError) {
    TempDir dir;
    const auto path = dir.Path() / "store.db";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("this is not a database, only some text that is long enough to look like a header", f);
        // Closing flushes the buffered text, so it is on disk before the store tries to read it.
        std::fclose(f);
    }
    try {
        OpenStore("sqlite:" + path.string());
        ADD_FAILURE() << "a damaged file opened";
    } catch (const StoreError& e) {
        // The message has to name the file, so that whoever runs the server can tell which one is
        // damaged.
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace srv::test
