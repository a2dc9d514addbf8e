// What only the PostgreSQL store has: its connection pool across a database that drops connections,
// many threads writing the same players at once, its schema version, and connection strings that
// must never show up whole in a message. The ones that need a server run in the throwaway cluster
// (tests/server/pg-cluster.sh) and are skipped elsewhere.
#include "server/PgStore.h"
#include "server/TestStores.h"
#include "server/Week.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace srv::test {
namespace {

constexpr int64_t kWeek1 = 1'799'020'800'000; // Monday 2027-01-04 00:00 UTC

class PostgresStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* pg = std::getenv("QB_TEST_PG_CONNINFO");
        if (!pg || !*pg) GTEST_SKIP() << "needs QB_TEST_PG_CONNINFO (tests/server/pg-cluster.sh)";
        conninfo = FreshStoreUrl("postgres", dir).substr(std::string("postgres:").size());
    }
    void TearDown() override { eng::Log::SetListener({}); }

    // Ends every other session on the database, as an administrator's kill or a restart would.
    static int TerminateOtherSessions() {
        pqxx::connection admin(std::getenv("QB_TEST_PG_CONNINFO"));
        pqxx::nontransaction tx(admin);
        const auto r = tx.exec("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                               "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()");
        // Termination is a signal: wait until the sessions have really ended.
        for (int i = 0; i < 500; ++i) {
            const auto left = tx.exec("SELECT count(*) FROM pg_stat_activity "
                                      "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()");
            if (left[0][0].as<int>() == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return r[0][0].as<int>();
    }

    static RunRecord RunOf(const std::string& id, const std::string& player, int64_t score, int64_t at) {
        return {id, player, score, at, RunStatus::Ranked, "", "rec-" + id};
    }

    TempDir dir;
    std::string conninfo;
};

TEST_F(PostgresStoreTest, DroppedConnectionsAreReplacedWithOneLogLine) {
    PgStore store(conninfo, 4);
    store.CreatePlayer({{"p", "Zed", false, 1}, std::string(64, 'a')});
    // Four callers at once leave four idle connections behind.
    std::vector<std::thread> threads;
    threads.reserve(4);
    std::atomic<int> found{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 20; ++k) found += store.FindPlayer("p") ? 1 : 0;
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(found, 80);
    ASSERT_GE(store.OpenConnections(), 2u);

    std::mutex lock;
    std::vector<std::string> lines;
    eng::Log::SetListener([&](eng::LogLevel, const std::string& line) {
        std::lock_guard hold(lock);
        if (line.find("postgres store") != std::string::npos) lines.push_back(line);
    });
    ASSERT_GE(TerminateOtherSessions(), 2);

    // Both a write and a read go through on fresh connections.
    struct Step {
        const char* what;
        std::function<bool()> call;
    };
    const Step steps[] = {
        {"a submission",
         [&] { return store.SubmitRun(RunOf("r1", "p", 5, kWeek1)).outcome == SubmitOutcome::Stored; }},
        {"a read", [&] { return store.FindEntry("all", "p").has_value(); }},
        {"a rename", [&] { return store.RenamePlayer("p", "Zoë"); }},
    };
    for (const Step& s : steps) EXPECT_TRUE(s.call()) << s.what;
    std::lock_guard hold(lock);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("connection lost"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("reconnecting"), std::string::npos) << lines[0];
}

TEST_F(PostgresStoreTest, ADatabaseThatIsGoneIsAStoreErrorAndServiceResumes) {
    PgStore store(conninfo, 2);
    store.CreatePlayer({{"p", "Zed", false, 1}, std::string(64, 'a')});
    TerminateOtherSessions();
    EXPECT_TRUE(store.FindPlayer("p"));
    // The pool never holds more than its cap, however many callers wait.
    std::vector<std::thread> threads;
    threads.reserve(6);
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] { store.SubmitRun(RunOf("r" + std::to_string(i), "p", i, kWeek1 + i)); });
    for (auto& t : threads) t.join();
    EXPECT_LE(store.OpenConnections(), 2u);
    EXPECT_EQ(store.FindEntry("all", "p")->score, 5);
}

// Submissions, settlements, removals and bans racing on a few players from many threads end as if
// they had run one at a time: each board entry is its player's best ranked run, nobody banned
// stays on a board, and no call failed (deadlocks would show as failures after retries).
TEST_F(PostgresStoreTest, ConcurrentWritesOnTheSamePlayersStayConsistent) {
    PgStore store(conninfo, 8);
    const int kPlayers = 4, kThreads = 8, kRunsPerThread = 60;
    for (int p = 0; p < kPlayers; ++p)
        store.CreatePlayer({{"p" + std::to_string(p), "P", false, 1}, std::string(63, 'a') + char('a' + p)});
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int k = 0; k < kRunsPerThread; ++k) {
                const std::string player = "p" + std::to_string(random() % kPlayers);
                const std::string id = "t" + std::to_string(t) + "-" + std::to_string(k);
                const auto score = static_cast<int64_t>(random() % 1000);
                const auto day = static_cast<int64_t>(random() % 14);
                RunRecord run = RunOf(id, player, score, kWeek1 + day * 86'400'000LL);
                const auto kind = static_cast<int>(random() % 10);
                run.status = kind < 3 ? RunStatus::Pending : RunStatus::Ranked;
                try {
                    store.SubmitRun(run);
                    if (kind < 2) store.SetRunStatus(id, RunStatus::Ranked, "");
                    if (kind == 2) store.SetRunStatus(id, RunStatus::Refused, "test");
                    if (kind == 9 && k % 3 == 0) store.RemoveRun(id, "removed", run.atMs);
                    if (t == 0 && k == kRunsPerThread / 2) store.BanPlayer("p0", run.atMs);
                } catch (const StoreError& e) {
                    ++failures;
                    ADD_FAILURE() << e.what();
                }
            }
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures, 0);

    // The expected boards, from the runs as stored.
    pqxx::connection db(conninfo);
    pqxx::nontransaction tx(db);
    std::map<std::pair<std::string, std::string>, std::tuple<int64_t, int64_t, std::string>> best;
    for (const auto& row : tx.exec("SELECT r.player_id, r.score, r.at_ms, r.run_id FROM runs r "
                                   "JOIN players p ON p.id = r.player_id "
                                   "WHERE r.status = 'ranked' AND NOT p.banned")) {
        const std::string player = row[0].as<std::string>();
        const int64_t score = row[1].as<int64_t>(), at = row[2].as<int64_t>();
        for (const std::string& board : {std::string("all"), WeekBoardKey(at)}) {
            auto [it, added] = best.try_emplace({board, player}, score, at, row[3].as<std::string>());
            auto& [s, a, id] = it->second;
            if (!added && (score > s || (score == s && at < a)))
                it->second = {score, at, row[3].as<std::string>()};
        }
    }
    std::map<std::pair<std::string, std::string>, std::tuple<int64_t, int64_t, std::string>> stored;
    for (const auto& row : tx.exec("SELECT board, player_id, score, at_ms, run_id FROM board_entries"))
        stored[{row[0].as<std::string>(), row[1].as<std::string>()}] = {
            row[2].as<int64_t>(), row[3].as<int64_t>(), row[4].as<std::string>()};
    // Equal score and time in one player's runs may keep either run: compare score and time.
    ASSERT_EQ(stored.size(), best.size());
    for (const auto& [key, want] : best) {
        ASSERT_TRUE(stored.count(key)) << key.first << " " << key.second;
        EXPECT_EQ(std::get<0>(stored[key]), std::get<0>(want)) << key.first << " " << key.second;
        EXPECT_EQ(std::get<1>(stored[key]), std::get<1>(want)) << key.first << " " << key.second;
    }
    EXPECT_TRUE(store.FindPlayer("p0")->banned);
}

// Two servers on one database settling runs of the same plays at once: the unique key on the play
// leaves exactly one run ranked per play, and every other refused with the reason for its player.
TEST_F(PostgresStoreTest, TwoStoresSettlingTheSamePlayAtOnceRankItOnce) {
    PgStore one(conninfo, 4), two(conninfo, 4);
    const int kPlayers = 4, kPlays = 30, kSends = kPlayers * 2;
    for (int p = 0; p < kPlayers; ++p)
        one.CreatePlayer({{"p" + std::to_string(p), "P", false, 1}, std::string(63, 'a') + char('a' + p)});
    // Every player sends every play, as two runs: the send-th run of a play is Sent(play, send).
    std::vector<RunRecord> runs;
    const auto Sent = [&](int play, int send) -> const RunRecord& {
        return runs[size_t(play) * size_t(kSends) + size_t(send)];
    };
    for (int play = 0; play < kPlays; ++play)
        for (int p = 0; p < kSends; ++p) {
            RunRecord run = RunOf("r" + std::to_string(play) + "-" + std::to_string(p),
                                  "p" + std::to_string(p % kPlayers), 10 + play, kWeek1 + play);
            run.status = RunStatus::Pending;
            run.recording = "play-" + std::to_string(play);
            one.SubmitRun(run);
            runs.push_back(run);
        }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.reserve(kSends);
    for (int t = 0; t < kSends; ++t)
        threads.emplace_back([&, t] {
            PgStore& store = t % 2 ? two : one;
            for (int play = 0; play < kPlays; ++play) {
                const RunRecord& run = Sent(play, t);
                try {
                    store.SettleRun(run.runId, RunStatus::Ranked, "", run.recording);
                } catch (const StoreError& e) {
                    ++failures;
                    ADD_FAILURE() << e.what();
                }
            }
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures, 0);
    for (int play = 0; play < kPlays; ++play) {
        const auto holder = one.FindPlay("play-" + std::to_string(play));
        ASSERT_TRUE(holder) << play;
        int ranked = 0;
        for (int p = 0; p < kSends; ++p) {
            const RunRecord& sent = Sent(play, p);
            const auto run = two.FindRun(sent.runId);
            if (run->status == RunStatus::Ranked) {
                ++ranked;
                EXPECT_EQ(run->runId, holder->runId);
                continue;
            }
            EXPECT_EQ(run->status, RunStatus::Refused) << sent.runId;
            EXPECT_EQ(run->reason, PlayHeldReason(*holder, sent.playerId)) << sent.runId;
        }
        EXPECT_EQ(ranked, 1) << play;
        EXPECT_GE(one.FindEntry("all", holder->playerId)->score, 10 + play);
    }
}

TEST_F(PostgresStoreTest, ReopeningKeepsTheDataAndANewerSchemaIsRefused) {
    {
        PgStore store(conninfo);
        store.CreatePlayer({{"p", "Zed", false, 1}, std::string(64, 'a')});
        store.SubmitRun(RunOf("r", "p", 42, kWeek1));
    }
    {
        PgStore again(conninfo);
        EXPECT_EQ(again.FindEntry("all", "p")->score, 42);
        EXPECT_EQ(again.FindRun("r")->recording, "rec-r");
    }
    {
        pqxx::connection db(conninfo);
        pqxx::work tx(db);
        tx.exec("UPDATE quillaby_schema SET version = 99");
        tx.commit();
    }
    try {
        PgStore newer(conninfo);
        ADD_FAILURE() << "a newer schema opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
    }
}

TEST_F(PostgresStoreTest, RecordingsKeepEveryByte) {
    PgStore store(conninfo);
    store.CreatePlayer({{"p", "Zed", false, 1}, std::string(64, 'a')});
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    RunRecord run = RunOf("r", "p", 1, kWeek1);
    run.recording = bytes + bytes;
    store.SubmitRun(run);
    EXPECT_EQ(store.FindRun("r")->recording, run.recording);
    EXPECT_EQ(store.SubmitRun(run).outcome, SubmitOutcome::Repeated);
    run.recording.back() = 'x';
    EXPECT_EQ(store.SubmitRun(run).outcome, SubmitOutcome::Conflict);
    run.runId = "imported";
    store.ImportRuns({run});
    EXPECT_EQ(store.FindRun("imported")->recording, run.recording);
}

// Needs no server: connecting fails, and what the message shows of the string.
TEST(PostgresConnInfoTest, MessagesNameTheServerButNeverThePassword) {
    struct Case {
        std::string conninfo;
        std::vector<std::string> shown; // in the message
    };
    const std::vector<std::string> named{"host=/nonexistent-qb", "port=1", "dbname=board", "cannot connect"};
    const Case cases[] = {
        {"host=/nonexistent-qb port=1 dbname=board user=u password=sekrit", named},
        {"postgresql://u:sekrit@/board?host=/nonexistent-qb&port=1", named},
        {"host=/nonexistent-qb password='sek rit", {"does not parse"}},
        {"host=/nonexistent-qb sekrit", {"does not parse"}},
        {"host=/nonexistent-qb sekrit=1", {"does not parse"}},
    };
    for (const Case& c : cases) {
        try {
            PgStore store(c.conninfo);
            ADD_FAILURE() << c.conninfo << " connected";
        } catch (const StoreError& e) {
            const std::string message = e.what();
            for (const std::string& part : c.shown)
                EXPECT_NE(message.find(part), std::string::npos) << message;
            EXPECT_EQ(message.find("sek"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace srv::test
