// The real server verifying runs, over each store kind: a run recorded by the game itself is ranked
// once its recording replays to the score sent; tampered and stolen recordings are refused with their
// reason, and the server keeps serving. A play ranks once, across restarts and servers sharing a
// store. Also quillaby-server --verify on files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "server/ServerProcess.h"

namespace srv::test {
namespace {

using nlohmann::json;

const char* const kVerifyingConfig = R"toml(
[http]
threads = 8
keep_alive_timeout_s = 1
[limits]
address_rate = 0.0
submit_rate = 0.0
create_rate = 0.0
[verify]
workers = 2
replay = true
)toml";

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One autopilot run of the game from a fresh save, recorded by the program itself.
std::string Record(int seed) {
    TempDir dir;
    const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(QUILLABY_PROGRAM) +
                            " --headless --autoplay --runs 1 --seed " + std::to_string(seed) +
                            " --data-dir " + (dir.Path() / "data").string() + " --record " +
                            (dir.Path() / "run.rec").string() + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? ReadFile(dir.Path() / "run.rec") : std::string();
}
const std::string& Recording() {
    static const std::string text = Record(7);
    return text;
}
const std::string& OtherRecording() {
    static const std::string text = Record(11);
    return text;
}
// The second autopilot run of a session, by its own recording (from its Play), as the game sends it.
const std::string& LaterRun() {
    static const std::string text = [] {
        TempDir dir;
        std::filesystem::create_directory(dir.Path() / "runs");
        const std::string cmd =
            "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(QUILLABY_PROGRAM) +
            " --headless --autoplay --runs 2 --seed 7 --data-dir " + (dir.Path() / "data").string() +
            " --record-runs " + (dir.Path() / "runs").string() + " > /dev/null 2>&1";
        return std::system(cmd.c_str()) == 0 ? ReadFile(dir.Path() / "runs" / "run-2.rec") : std::string();
    }();
    return text;
}

int RecordedScore(const std::string& text) {
    const size_t at = text.find("\nresult ");
    int run = 0, score = -1;
    if (at != std::string::npos) std::istringstream(text.substr(at + 8)) >> run >> score;
    return score;
}

// The recording as the game sends it: naming its player after the header's first line.
std::string For(const std::string& player, std::string text) {
    return text.insert(text.find('\n') + 1, "player " + player + "\n");
}

// Sends the run again (the same id is the same run) until it is no longer pending.
Reply Settled(ServerProcess& s, const std::string& token, const std::string& runId, long long score,
              const std::string& recording) {
    Reply r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        r = s.Submit(token, runId, score, recording);
        if (r.status != 202 || r.body["status"] != "pending") return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return r;
}

class StoreVerifiedRuns : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override { url = FreshStoreUrl(GetParam(), dir); }
    TempDir dir;
    std::string url;
};

TEST_P(StoreVerifiedRuns, RankedOnlyWhenTheRecordingReplaysToTheScore) {
    const std::string& rec = Recording();
    ASSERT_FALSE(rec.empty()) << "the game did not record a run";
    const int score = RecordedScore(rec);
    ServerProcess s(url, dir, kVerifyingConfig);
    auto [alice, aliceToken] = s.NewPlayer("Alice");
    auto [bob, bobToken] = s.NewPlayer("Bob");
    const std::string& bobs = OtherRecording(); // Bob's own run
    const int bobScore = RecordedScore(bobs);
    ASSERT_GT(bobScore, 0);

    Reply first = s.Submit(aliceToken, "a1", score, For(alice, rec));
    ASSERT_EQ(first.status, 202) << first.text;
    EXPECT_EQ(first.body["status"], "pending"); // verified off the request path
    Reply ranked = Settled(s, aliceToken, "a1", score, For(alice, rec));
    EXPECT_EQ(ranked.body["status"], "ranked") << ranked.text;
    EXPECT_EQ(s.Get("/v1/boards/all/rank/" + alice).body, (json{{"rank", 1}, {"of", 1}, {"score", score}}));
    // Her next run, proven by its own recording alone.
    const std::string& later = LaterRun();
    ASSERT_EQ(later.rfind("quillaby-replay 2\n", 0), 0u) << "the second run is cut at its Play";
    const Reply laterRanked = Settled(s, aliceToken, "a2", RecordedScore(later), For(alice, later));
    EXPECT_EQ(laterRanked.body["status"], "ranked") << laterRanked.text;

    std::string edited = For(bob, bobs);
    edited.replace(edited.find("\nresult 1 ") + 10, std::to_string(bobScore).size(),
                   std::to_string(bobScore + 500));
    std::string damaged = For(bob, rec);
    damaged.resize(damaged.size() / 2);
    struct Case {
        const char* what;
        std::string runId;
        long long score;
        std::string recording;
        std::string reason;
    };
    const Case cases[] = {
        {"a score sent higher than played", "b1", bobScore + 500, For(bob, bobs),
         "replayed to " + std::to_string(bobScore) + ", not " + std::to_string(bobScore + 500)},
        {"a recording whose result was edited too", "b2", bobScore + 500, edited,
         "replayed to " + std::to_string(bobScore) + ", not " + std::to_string(bobScore + 500)},
        {"a recording naming another player", "b3", bobScore, For(alice, bobs), "recorded by another player"},
        {"a recording naming no player", "b4", bobScore, bobs, "the recording names no player"},
        {"another player's ranked run", "b5", score, For(alice, rec),
         "a run already ranked for another player"},
        {"another player's ranked run under this name", "b6", score, For(bob, rec),
         "a run already ranked for another player"},
        {"another player's run by its own recording", "b9", RecordedScore(later), For(bob, later),
         "a run already ranked for another player"},
        {"a damaged recording", "b7", score, damaged, ""},
        {"bytes that are no recording", "b8", score,
         std::string("\x7f"
                     "ELF\x02\x01\x01",
                     7) +
             std::string(3000, 'x'),
         ""},
    };
    for (const Case& k : cases) {
        Reply r = Settled(s, bobToken, k.runId, k.score, k.recording);
        ASSERT_EQ(r.status, 202) << k.what << ": " << r.text;
        EXPECT_EQ(r.body["status"], "refused") << k.what << ": " << r.text;
        const std::string reason = r.body["reason"].is_string() ? std::string(r.body["reason"]) : "";
        if (!k.reason.empty())
            EXPECT_EQ(reason, k.reason) << k.what;
        else
            EXPECT_EQ(reason.rfind("damaged recording", 0), 0u) << k.what << ": " << reason;
    }
    // Bob was never ranked; the server still serves.
    EXPECT_EQ(s.Get("/v1/boards/all/rank/" + bob).status, 404);
    EXPECT_EQ(s.Get("/v1/health").status, 200);
    EXPECT_EQ(s.Stop(), 0);
}

// What the store holds outlives the process: after a restart, and with two servers on one store
// verifying the same play at once, a play ranks once; the same run_id sent again stays the run it was.
TEST_P(StoreVerifiedRuns, APlayRanksOnceAcrossRestartsAndServers) {
    const std::string& rec = Recording();
    const std::string& other = OtherRecording();
    ASSERT_FALSE(rec.empty());
    ASSERT_FALSE(other.empty());
    const int score = RecordedScore(rec), otherScore = RecordedScore(other);
    std::string alice, aliceToken, bob, bobToken;
    {
        ServerProcess s(url, dir, kVerifyingConfig);
        std::tie(alice, aliceToken) = s.NewPlayer("Alice");
        std::tie(bob, bobToken) = s.NewPlayer("Bob");
        ASSERT_EQ(Settled(s, aliceToken, "a1", score, For(alice, rec)).body["status"], "ranked");
        EXPECT_EQ(s.Stop(), 0);
    }
    ServerProcess s(url, dir, kVerifyingConfig);
    struct Case {
        const char* what;
        std::string token, runId, recording;
        std::string status, reason;
    };
    const Case cases[] = {
        {"the ranked run sent again", aliceToken, "a1", For(alice, rec), "ranked", ""},
        {"its play under another name", bobToken, "b1", For(bob, rec), "refused",
         "a run already ranked for another player"},
        {"its play under a new run_id", aliceToken, "a2", For(alice, rec), "refused",
         "already ranked as run a1"},
        {"the refused run sent again", bobToken, "b1", For(bob, rec), "refused",
         "a run already ranked for another player"},
    };
    for (const Case& k : cases) {
        Reply r = Settled(s, k.token, k.runId, score, k.recording);
        ASSERT_EQ(r.status, 202) << k.what << ": " << r.text;
        EXPECT_EQ(r.body["status"], k.status) << k.what << ": " << r.text;
        EXPECT_EQ(r.body["reason"].is_string() ? std::string(r.body["reason"]) : "", k.reason) << k.what;
    }
    EXPECT_EQ(s.Get("/v1/boards/all/rank/" + alice).body, (json{{"rank", 1}, {"of", 1}, {"score", score}}));

    // A second server on the same store; one play sent to both at once, by two players.
    ServerProcess t(url, dir, kVerifyingConfig);
    auto [carol, carolToken] = t.NewPlayer("Carol");
    Reply first, second;
    std::thread toS([&] { first = Settled(s, bobToken, "b2", otherScore, For(bob, other)); });
    second = Settled(t, carolToken, "c1", otherScore, For(carol, other));
    toS.join();
    const int ranked = int(first.body["status"] == "ranked") + int(second.body["status"] == "ranked");
    EXPECT_EQ(ranked, 1) << first.text << " " << second.text;
    for (const Reply* r : {&first, &second}) {
        if (r->body["status"] != "ranked") {
            EXPECT_EQ(r->body["reason"], "a run already ranked for another player") << r->text;
        }
    }
    EXPECT_EQ(t.Stop(), 0);
    EXPECT_EQ(s.Stop(), 0);

    // A store from before plays were kept: the server reads the plays of its ranked runs at start.
    MakeSchemaBeforePlays(url);
    ServerProcess u(url, dir, kVerifyingConfig);
    EXPECT_EQ(Settled(u, carolToken, "c2", score, For(carol, rec)).body["reason"],
              "a run already ranked for another player");
    EXPECT_NE(u.Log().find("plays read of 2 runs ranked before plays were kept"), std::string::npos)
        << u.Log();
    EXPECT_EQ(u.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreVerifiedRuns, ::testing::ValuesIn(StoreKinds()),
                         [](const auto& info) { return info.param; });

TEST(VerifiedRuns, VerifyFlagPrintsTheScoreOrTheReason) {
    const std::string& rec = Recording();
    ASSERT_FALSE(rec.empty());
    TempDir dir;
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir.Path() / name, std::ios::binary) << text;
        return (dir.Path() / name).string();
    };
    std::string cut = rec;
    cut.resize(rec.size() - 20);
    struct Case {
        const char* what;
        std::string path;
        int code;
        std::string starts;
    };
    const Case cases[] = {
        {"a one-run recording of the game", write("run.rec", rec), 0,
         "verified: score " + std::to_string(RecordedScore(rec)) + ", ended by "},
        {"a later run's own recording", write("later.rec", LaterRun()), 0,
         "verified: score " + std::to_string(RecordedScore(LaterRun())) + ", ended by "},
        {"a cut recording", write("cut.rec", cut), 1, "refused: damaged recording"},
        {"a file too large", write("huge.rec", rec + std::string(2 << 20, '.')), 1,
         "refused: recording too large"},
        {"no file", (dir.Path() / "none.rec").string(), 2, "quillaby-server: --verify "},
    };
    for (const Case& k : cases) {
        std::string output;
        EXPECT_EQ(RunProgram({"--verify", k.path}, output), k.code) << k.what << ": " << output;
        EXPECT_EQ(output.rfind(k.starts, 0), 0u) << k.what << ": " << output;
    }
}

} // namespace
} // namespace srv::test
