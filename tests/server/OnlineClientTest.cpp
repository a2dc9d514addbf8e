// The game's online client against the real server: a name signs in and becomes a player, a run
// reported is sent with its recording and ranked once verified; with no server it stays signed in
// locally, keeps the run queued through a restart of the game and sends it when a server answers,
// and a run sent twice is one run.
#include "platform/gameservices/OnlineGameServices.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/services/DesktopScreens.h"
#include "server/ServerProcess.h"

namespace srv::test {
namespace {

const char* const kVerifyingConfig = R"toml(
[http]
keep_alive_timeout_s = 1
[limits]
address_rate = 0.0
submit_rate = 0.0
create_rate = 0.0
[verify]
replay = true
)toml";

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One autopilot run, recorded by the game itself, and its score.
std::pair<std::string, int> RecordedRun() {
    static const auto run = [] {
        TempDir dir;
        const std::string cmd =
            "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(QUILLABY_PROGRAM) +
            " --headless --autoplay --runs 1 --seed 7 --data-dir " + (dir.Path() / "data").string() +
            " --record " + (dir.Path() / "run.rec").string() + " > /dev/null 2>&1";
        std::string text = std::system(cmd.c_str()) == 0 ? ReadFile(dir.Path() / "run.rec") : "";
        int run = 0, score = -1;
        const size_t at = text.find("\nresult ");
        if (at != std::string::npos) std::istringstream(text.substr(at + 8)) >> run >> score;
        return std::make_pair(text, score);
    }();
    return run;
}

// A loopback port with nothing listening on it (bound and let go): connections are refused.
int DeadPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

class OnlineClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetStderrEnabled(false);
        eng::Log::SetListener([this](eng::LogLevel, const std::string& line) { log += line + "\n"; });
        ASSERT_EQ(sqlite3_open((dir.Path() / "settings.db").c_str(), &db), SQLITE_OK);
    }
    void TearDown() override {
        client.reset();
        sqlite3_close(db);
        eng::Log::SetListener({});
        eng::Log::SetStderrEnabled(true);
    }
    // The game's client as a start of the game makes it.
    void Start(int port) {
        client.reset();
        client = std::make_unique<eng::OnlineGameServices>(db, screens, false,
                                                           "http://127.0.0.1:" + std::to_string(port));
        client->SetDebugLogging(true);
        client->Initialize({});
    }
    // Frames of the game loop until `done`, for at most 20 s.
    bool TickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            client->Tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string Scalar(const std::string& query) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    void ReportRun(const std::pair<std::string, int>& run) {
        bool answered = false, kept = false;
        client->ReportScore(run.second, "board", [&](bool ok) {
            answered = true;
            kept = ok;
        });
        client->AttachRecording(run.first, run.second);
        ASSERT_TRUE(TickUntil([&] { return answered; }));
        EXPECT_TRUE(kept);
    }

    TempDir dir;
    sqlite3* db = nullptr;
    eng::DesktopScreens screens;
    std::unique_ptr<eng::OnlineGameServices> client;
    std::string log;
};

TEST_F(OnlineClientTest, SignsInByNameAndRanksAVerifiedRun) {
    const auto run = RecordedRun();
    ASSERT_FALSE(run.first.empty());
    ServerProcess s(FreshStoreUrl("sqlite", dir), dir, kVerifyingConfig);
    Start(s.Port());
    ASSERT_TRUE(client->SignInAs("Zed"));
    EXPECT_TRUE(client->IsAuthenticated());
    ASSERT_TRUE(TickUntil([&] { return !client->PlayerId().empty(); })) << log;
    const std::string token = Scalar("SELECT token FROM online_account");
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(Scalar("SELECT player_id FROM online_account"), client->PlayerId());

    ReportRun(run);
    ASSERT_TRUE(TickUntil([&] { return client->Runs().empty(); })) << log;
    EXPECT_EQ(Scalar("SELECT status FROM online_runs"), "ranked") << Scalar("SELECT reason FROM online_runs");
    EXPECT_EQ(s.Get("/v1/boards/all/rank/" + client->PlayerId()).body,
              (nlohmann::json{{"rank", 1}, {"of", 1}, {"score", run.second}}));
    EXPECT_EQ(client->link(), eng::OnlineGameServices::Link::Online);

    // A later start signs in silently with the kept account.
    Start(s.Port());
    bool signedIn = false;
    client->Authenticate([&](bool ok) { signedIn = ok; }, true);
    ASSERT_TRUE(TickUntil([&] { return signedIn; }));
    EXPECT_EQ(client->PlayerName(), "Zed");
    // The token is never written to the log.
    EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(OnlineClientTest, OfflineRunsWaitThroughARestartAndAreSentOnce) {
    const auto run = RecordedRun();
    ASSERT_FALSE(run.first.empty());
    // No server: signed in locally, the run queued, the link offline.
    Start(DeadPort());
    ASSERT_TRUE(client->SignInAs("Ivy"));
    ReportRun(run);
    ASSERT_TRUE(TickUntil([&] { return client->link() == eng::OnlineGameServices::Link::Offline; }));
    EXPECT_TRUE(client->IsAuthenticated());
    ASSERT_EQ(client->Runs().size(), 1u);
    EXPECT_EQ(client->Runs()[0].second, "queued");
    const std::string runId = client->Runs()[0].first;

    // The game stops and starts again, the server now answering there: the player is made, the run
    // sent under its first id and ranked.
    ServerProcess s(FreshStoreUrl("sqlite", dir), dir, kVerifyingConfig);
    client.reset();
    sqlite3_exec(db,
                 ("UPDATE online_account SET server = '127.0.0.1:" + std::to_string(s.Port()) + "'").c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, ("UPDATE online_runs SET server = '127.0.0.1:" + std::to_string(s.Port()) + "'").c_str(),
                 nullptr, nullptr, nullptr);
    Start(s.Port());
    bool signedIn = false;
    client->Authenticate([&](bool ok) { signedIn = ok; }, true);
    ASSERT_TRUE(TickUntil([&] { return signedIn && client->Runs().empty(); })) << log;
    EXPECT_EQ(Scalar("SELECT run_id FROM online_runs"), runId);
    EXPECT_EQ(Scalar("SELECT status FROM online_runs"), "ranked") << Scalar("SELECT reason FROM online_runs");

    EXPECT_EQ(Scalar("SELECT length(recording) FROM online_runs"), "0") << "a settled run keeps no recording";

    // Its answer lost (the game killed before keeping it): the row as it was before, sent again, is
    // the same run.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE online_runs SET status = 'queued', recording = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, run.first.c_str(), int(run.first.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    client->RetryNow();
    ASSERT_TRUE(TickUntil([&] { return client->Runs().empty(); }));
    EXPECT_EQ(Scalar("SELECT status FROM online_runs"), "ranked") << Scalar("SELECT reason FROM online_runs");
    s.Stop();
    std::string stats;
    ASSERT_EQ(RunProgram({"--stats", "--store", FreshStoreUrl("sqlite", dir)}, stats), 0) << stats;
    EXPECT_NE(stats.find("\"runs\": 1,"), std::string::npos) << stats;
}

TEST_F(OnlineClientTest, ReportsNeedASignedInPlayer) {
    Start(DeadPort());
    bool answered = false, kept = true;
    client->ReportScore(10, "board", [&](bool ok) {
        answered = true;
        kept = ok;
    });
    EXPECT_FALSE(answered); // never inside the call
    ASSERT_TRUE(TickUntil([&] { return answered; }));
    EXPECT_FALSE(kept);
    EXPECT_TRUE(client->Runs().empty());
    bool silent = true;
    answered = false;
    client->Authenticate(
        [&](bool ok) {
            answered = true;
            silent = ok;
        },
        true);
    ASSERT_TRUE(TickUntil([&] { return answered; }));
    EXPECT_FALSE(silent);
}

} // namespace
} // namespace srv::test

namespace srv::test {
namespace {

// A server that takes the connection and never answers: the game still quits at once.
TEST_F(OnlineClientTest, AServerThatNeverAnswersDoesNotHoldTheGamesExit) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    Start(ntohs(addr.sin_port));
    ASSERT_TRUE(client->SignInAs("Wren"));
    client->Tick(); // asks the server to make the player
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(client->IsAuthenticated());
    const auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.0);
    close(fd);
}

} // namespace
} // namespace srv::test
