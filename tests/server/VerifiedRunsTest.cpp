// The real server verifying runs: a run recorded by the game itself is ranked once its recording
// replays to the score sent; tampered and stolen recordings are refused with their reason, and the
// server keeps serving. Also quillaby-server --verify on files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

TEST(VerifiedRuns, RankedOnlyWhenTheRecordingReplaysToTheScore) {
    const std::string& rec = Recording();
    ASSERT_FALSE(rec.empty()) << "the game did not record a run";
    const int score = RecordedScore(rec);
    TempDir dir;
    ServerProcess s(FreshStoreUrl("sqlite", dir), dir, kVerifyingConfig);
    auto [alice, aliceToken] = s.NewPlayer("Alice");
    auto [bob, bobToken] = s.NewPlayer("Bob");
    const std::string bobs = Record(11); // Bob's own run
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
