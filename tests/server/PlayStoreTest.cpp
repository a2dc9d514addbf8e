// The plays of ranked runs, kept by every store kind: a play ranks once, for the first run settled
// with it, and stays held across reopening and removal; a database of the schema before plays is
// brought up to date when it is opened, and one newer than the program is refused.
#include "server/TestStores.h"

#include <gtest/gtest.h>

#include <map>

namespace srv::test {
namespace {

constexpr int64_t kWeek1 = 1'799'020'800'000; // Monday 2027-01-04 00:00 UTC

class PlayStoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        url = FreshStoreUrl(GetParam(), dir);
        store = OpenStore(url);
        for (const char* id : {"a", "b"}) AddPlayer(*store, id);
    }

    void AddPlayer(Store& s, const std::string& id) {
        s.CreatePlayer({{id, id, false, kWeek1}, std::string(64, char('a' + ++tokens))});
    }
    // A pending run of `player`, then settled with `verdict` and `play`.
    std::optional<SettleResult> Settle(const std::string& runId, const std::string& player, RunStatus verdict,
                                       const std::string& play, int64_t score = 10) {
        store->SubmitRun({runId, player, score, kWeek1 + ++at, RunStatus::Pending, "", "rec-" + runId});
        return store->SettleRun(runId, verdict, verdict == RunStatus::Refused ? "replayed to 1, not 10" : "",
                                play);
    }
    void Exec(const std::string& sql) { ExecOnStore(url, sql); }
    // The schema as a program from before plays left it.
    void MakeTheEarlierSchema() {
        store.reset();
        MakeSchemaBeforePlays(url);
    }

    TempDir dir;
    std::string url;
    std::unique_ptr<Store> store;
    int tokens = 0;
    int64_t at = 0;
};

TEST_P(PlayStoreTest, APlayRanksOnceForTheFirstRunSettledWithIt) {
    struct Case {
        const char* what;
        std::string runId, player;
        RunStatus verdict;
        std::string play;
        RunStatus status;
        std::string reason;
    };
    const Case cases[] = {
        {"a new play", "a1", "a", RunStatus::Ranked, "X", RunStatus::Ranked, ""},
        {"another player's play", "b1", "b", RunStatus::Ranked, "X", RunStatus::Refused,
         "a run already ranked for another player"},
        {"the player's own play under a new run_id", "a2", "a", RunStatus::Ranked, "X", RunStatus::Refused,
         "already ranked as run a1"},
        {"a refused run keeps its own reason", "b2", "b", RunStatus::Refused, "X", RunStatus::Refused,
         "replayed to 1, not 10"},
        {"a refused run holds no play", "b3", "b", RunStatus::Refused, "Y", RunStatus::Refused,
         "replayed to 1, not 10"},
        {"so the play can rank later", "a3", "a", RunStatus::Ranked, "Y", RunStatus::Ranked, ""},
        {"no play, no hold", "b4", "b", RunStatus::Ranked, "", RunStatus::Ranked, ""},
        {"no play again", "b5", "b", RunStatus::Ranked, "", RunStatus::Ranked, ""},
    };
    int64_t score = 10;
    for (const Case& c : cases) {
        auto settled = Settle(c.runId, c.player, c.verdict, c.play, ++score); // each a new best
        ASSERT_TRUE(settled) << c.what;
        EXPECT_EQ(settled->status, c.status) << c.what;
        EXPECT_EQ(settled->reason, c.reason) << c.what;
        EXPECT_EQ(settled->changes.empty(), c.status != RunStatus::Ranked) << c.what;
        const auto stored = store->FindRun(c.runId);
        EXPECT_EQ(stored->status, c.status) << c.what;
        EXPECT_EQ(stored->reason, c.reason) << c.what;
    }
    const auto x = store->FindPlay("X");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->playerId, "a");
    EXPECT_EQ(x->runId, "a1");
    EXPECT_EQ(store->FindPlay("Y")->runId, "a3");
    EXPECT_FALSE(store->FindPlay("Z"));
    EXPECT_FALSE(store->FindPlay(""));
    EXPECT_EQ(store->FindEntry("all", "b")->runId, "b5"); // b's duplicates never reached a board

    // The resend of a settled run is the same run, as it was settled.
    const SubmitResult again = store->SubmitRun(
        {"b1", "b", store->FindRun("b1")->score, kWeek1 + 99, RunStatus::Pending, "", "rec-b1"});
    EXPECT_EQ(again.outcome, SubmitOutcome::Repeated);
    EXPECT_EQ(again.run.reason, "a run already ranked for another player");

    // Held for good: after the holder is removed, and in the store opened again.
    ASSERT_TRUE(store->RemoveRun("a1", "removed by an operator", kWeek1 + 100));
    store = OpenStore(url);
    EXPECT_EQ(store->FindPlay("X")->runId, "a1");
    EXPECT_EQ(Settle("b6", "b", RunStatus::Ranked, "X")->reason, "a run already ranked for another player");
}

// The runs ranked before are listed once for their plays to be read (the server does it at start,
// with the verifier's digest; here the recording stands for its play).
TEST_P(PlayStoreTest, TheEarlierSchemaIsMigratedWithItsData) {
    Settle("a1", "a", RunStatus::Ranked, "", 42);
    Settle("b1", "b", RunStatus::Ranked, "", 30);
    Settle("b2", "b", RunStatus::Refused, "");
    Settle("b3", "b", RunStatus::Ranked, "", 35);
    store->RemoveRun("b3", "removed by an operator", kWeek1 + 50);
    Settle("b4", "b", RunStatus::Ranked, "", 20);
    MakeTheEarlierSchema();
    Exec("UPDATE runs SET recording = 'rec-a1' WHERE run_id = 'b4'"); // a stolen play, ranked back then

    store = OpenStore(url);
    EXPECT_EQ(store->FindEntry("all", "a")->score, 42);
    EXPECT_EQ(store->FindRun("a1")->recording, "rec-a1");
    std::vector<std::string> unread;
    for (const RunRecord& r : store->RunsWithPlayUnread(10)) unread.push_back(r.runId);
    EXPECT_EQ(unread,
              (std::vector<std::string>{"a1", "b1", "b3", "b4"})); // the removed run too, oldest first
    ASSERT_EQ(store->RunsWithPlayUnread(2).size(), 2u);
    for (std::size_t batch = 0; batch < 2; ++batch) {
        std::vector<std::pair<std::string, std::string>> plays;
        for (const RunRecord& r : store->RunsWithPlayUnread(2)) plays.emplace_back(r.runId, r.recording);
        store->KeepPlays(plays);
    }
    EXPECT_TRUE(store->RunsWithPlayUnread(10).empty());
    EXPECT_EQ(store->FindPlay("rec-a1")->runId, "a1"); // the earlier of the two
    EXPECT_EQ(store->FindPlay("rec-b3")->runId, "b3");
    EXPECT_FALSE(store->FindPlay("rec-b2"));

    EXPECT_EQ(Settle("b5", "b", RunStatus::Ranked, "rec-a1")->reason,
              "a run already ranked for another player");
    EXPECT_EQ(Settle("a2", "a", RunStatus::Ranked, "X", 50)->status, RunStatus::Ranked);
    // Opening a migrated store again changes nothing.
    store = OpenStore(url);
    EXPECT_TRUE(store->RunsWithPlayUnread(10).empty());
    EXPECT_EQ(store->FindPlay("X")->runId, "a2");
    EXPECT_EQ(store->FindEntry("all", "a")->score, 50);
}

TEST_P(PlayStoreTest, ANewerSchemaIsRefused) {
    store.reset();
    Exec(GetParam() == "postgres" ? "UPDATE quillaby_schema SET version = 99" : "PRAGMA user_version = 99");
    try {
        OpenStore(url);
        ADD_FAILURE() << "a newer schema opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99, newer than this program's 2"),
                  std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PlayStoreTest, ::testing::ValuesIn(StoreKinds()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace srv::test
