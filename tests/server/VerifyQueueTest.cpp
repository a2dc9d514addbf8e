// Runs through a verifier that takes its time: "pending" at once, then settled by the workers.
#include "server/Api.h"
#include "server/TestStores.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace srv::test {
namespace {

using nlohmann::json;

// Refuses odd scores, after a pause: a stand-in for replaying a recording, off the request path.
class SlowVerifier final : public RunVerifier {
  public:
    bool Immediate() const override { return false; }
    Verdict Verify(const RunRecord& run) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (run.recording == "throw") throw std::runtime_error("verifier failed");
        if (run.score % 2) return {false, "odd scores do not replay"};
        return {};
    }
};

struct Fixture {
    TempDir dir;
    std::unique_ptr<Store> store = OpenStore(FreshStoreUrl("sqlite", dir));
    Leaderboards boards{*store, 2};
    SlowVerifier verifier;
    ServerConfig config = [] {
        ServerConfig c;
        c.limits = {0, 1, 0, 1, 0, 1};
        return c;
    }();

    Fixture() { boards.Load("all"); }

    static ApiRequest Post(const std::string& path, const json& body, const std::string& token = "") {
        ApiRequest r;
        r.method = "POST";
        r.path = path;
        r.body = body.dump();
        r.authorization = token.empty() ? "" : "Bearer " + token;
        r.remote = "127.0.0.1";
        return r;
    }
};

TEST(VerifyQueueTest, PendingRunsAreRankedOrRefusedByTheWorkers) {
    Fixture f;
    VerifyQueue queue(*f.store, f.boards, f.verifier, 100, 2);
    Api api(*f.store, f.boards, f.verifier, &queue, f.config, [] { return int64_t(1'799'020'800'000); });
    const json player = json::parse(api.Handle(Fixture::Post("/v1/players", {{"name", "P"}})).body);
    const std::string token = player["token"], id = player["id"];

    auto submit = [&](const std::string& runId, int score) {
        ApiResponse r = api.Handle(
            Fixture::Post("/v1/runs", {{"run_id", runId}, {"score", score}, {"recording", "rec"}}, token));
        EXPECT_EQ(r.status, 202) << r.body;
        return json::parse(r.body);
    };
    EXPECT_EQ(submit("even", 40), (json{{"status", "pending"}, {"reason", nullptr}}));
    EXPECT_EQ(submit("odd", 41)["status"], "pending");

    // Sending a run again is how a client learns what became of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    json even, odd;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        even = submit("even", 40);
        odd = submit("odd", 41);
    } while ((even["status"] == "pending" || odd["status"] == "pending") &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(even, (json{{"status", "ranked"}, {"reason", nullptr}}));
    EXPECT_EQ(odd, (json{{"status", "refused"}, {"reason", "odd scores do not replay"}}));
    auto rank = f.boards.Rank("all", id);
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->score, 40);
    EXPECT_EQ(f.store->FindEntry("all", id)->runId, "even");
}

TEST(VerifyQueueTest, RunsLeftPendingAreSettledByTheNextStart) {
    Fixture f;
    f.store->CreatePlayer({{"p", "P", false, 0}, std::string(64, 'a')});
    for (int i = 0; i < 30; ++i)
        f.store->SubmitRun({"r" + std::to_string(i), "p", int64_t(2) * i, 1'799'020'800'000 + i,
                            RunStatus::Pending, "", "rec"});
    f.store->SubmitRun({"bad", "p", 1000, 1'799'020'800'000, RunStatus::Pending, "", "throw"});
    {
        // A queue shorter than the backlog: the rest waits in the store and is fetched from there.
        VerifyQueue queue(*f.store, f.boards, f.verifier, 4, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (f.store->Stats().pendingRuns > 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const StoreStats s = f.store->Stats();
    EXPECT_EQ(s.rankedRuns, 30);
    EXPECT_EQ(s.pendingRuns, 1); // the verifier threw: it stays pending, to be tried again
    EXPECT_EQ(f.boards.Rank("all", "p")->score, 58);
}

} // namespace
} // namespace srv::test
