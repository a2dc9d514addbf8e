// The real program on a loopback port, over each store kind the environment offers.
#include "server/ServerProcess.h"
#include "server/Week.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace srv::test {
namespace {

using nlohmann::json;

// Joins literals and strings through views; the arguments only have to live until the call
// returns.
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

int64_t Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class ServerTest : public ::testing::TestWithParam<std::string> {
  protected:
    // Only the store's URL is prepared here. Each test starts the server itself, so it can pass
    // its own config or fill the store first.
    void SetUp() override { url = FreshStoreUrl(GetParam(), dir); }

    // Polls until `done` holds or two seconds pass (operator actions reach the server within one).
    template <class F> bool Eventually(F&& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One last try after the deadline, so a condition that came true during the final sleep
        // still counts.
        return done();
    }

    std::vector<std::string> TopPlayers(ServerProcess& s, const std::string& board = "all") {
        std::vector<std::string> ids;
        // Kept in a local: a range over a member of a temporary outlives the temporary.
        const Reply top = s.Get("/v1/boards/" + board + "/top?limit=100");
        for (const auto& e : top.body["entries"]) ids.push_back(e["player"]);
        return ids;
    }

    TempDir dir;
    std::string url;
};

TEST_P(ServerTest, EveryRouteAnswersAsDocumented) {
    ServerProcess s(url, dir);
    Reply health = s.Get("/v1/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, (json{{"ok", true}, {"store", GetParam()}}));

    Reply created = s.Send("POST", "/v1/players", R"({"name":"  Zed  "})");
    ASSERT_EQ(created.status, 201) << created.text;
    EXPECT_EQ(created.body["name"], "Zed");
    const std::string id = created.body["id"], token = created.body["token"];
    EXPECT_EQ(token.size(), 64u); // 256 bits
    // Names are not unique: a second Zed is created as a player with another token.
    EXPECT_NE(s.NewPlayer("Zed").second, token);

    // The test config turns replay off, so the answer is already "ranked" although the recording
    // is only the text "rec".
    Reply run = s.Submit(token, "run-1", 120);
    EXPECT_EQ(run.status, 202);
    EXPECT_EQ(run.body, (json{{"status", "ranked"}, {"reason", nullptr}}));

    // "week" and the key of the current week name the same board, so one run must appear under all
    // three names.
    for (const std::string& board : {std::string("all"), std::string("week"), WeekBoardKey(Now())}) {
        Reply top = s.Get("/v1/boards/" + board + "/top");
        ASSERT_EQ(top.status, 200) << board;
        ASSERT_EQ(top.body["entries"].size(), 1u) << board;
        const json& e = top.body["entries"][0];
        EXPECT_EQ(e["rank"], 1);
        EXPECT_EQ(e["player"], id);
        EXPECT_EQ(e["name"], "Zed");
        EXPECT_EQ(e["score"], 120);
        EXPECT_TRUE(
            std::regex_match(std::string(e["at"]),
                             std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z")))
            << e["at"];
        EXPECT_TRUE(top.body["next"].is_null());
        // Compares the whole body, so an extra or missing field fails too.
        EXPECT_EQ(s.Get(Cat({"/v1/boards/", board, "/rank/", id})).body,
                  (json{{"rank", 1}, {"of", 1}, {"score", 120}}));
        EXPECT_EQ(s.Get(Cat({"/v1/boards/", board, "/around/", id})).body["entries"].size(), 1u);
    }

    Reply renamed = s.Send("PATCH", "/v1/players/me", R"({"name":"Zoë_2-x"})", token);
    EXPECT_EQ(renamed.status, 200) << renamed.text;
    EXPECT_EQ(renamed.body, (json{{"id", id}, {"name", "Zoë_2-x"}}));
    // The board entry shows the new name in the next request, without a new run by the player.
    EXPECT_EQ(s.Get("/v1/boards/all/top").body["entries"][0]["name"], "Zoë_2-x");
    EXPECT_EQ(s.Stop(), 0);
}

TEST_P(ServerTest, ARunIdIsOneRunAndTiesGoToTheEarlier) {
    ServerProcess s(url, dir);
    auto [a, tokenA] = s.NewPlayer("A");
    auto [b, tokenB] = s.NewPlayer("B");
    auto [c, tokenC] = s.NewPlayer("C");
    ASSERT_EQ(s.Submit(tokenB, "b1", 70).status, 202);
    // Puts the two runs of 70 at different milliseconds. The order of the ids is unknown here, so
    // a tie in time as well would leave the expected order open.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(s.Submit(tokenA, "a1", 70).status, 202);
    ASSERT_EQ(s.Submit(tokenC, "c1", 90).status, 202);

    struct Case {
        const char* what;
        std::string token, runId;
        long long score;
        std::string recording;
        int status;
    };
    // A run_id belongs to one player, score and recording. Sending all of them again is a repeat
    // and gets the first answer, while a change in any one of them is a conflict, 409.
    const Case cases[] = {
        {"the same run again", tokenA, "a1", 70, "rec", 202},
        {"the same id from another player", tokenB, "a1", 70, "rec", 409},
        {"the same id with another score", tokenA, "a1", 99, "rec", 409},
        {"the same id with another recording", tokenA, "a1", 70, "other", 409},
    };
    for (const Case& k : cases) {
        Reply r = s.Submit(k.token, k.runId, k.score, k.recording);
        EXPECT_EQ(r.status, k.status) << k.what << ": " << r.text;
        if (k.status == 202) {
            EXPECT_EQ(r.body["status"], "ranked") << k.what;
        } else {
            EXPECT_TRUE(r.body["error"].is_string()) << k.what;
        }
    }
    // A lower and an equal later score of B change nothing.
    s.Submit(tokenB, "b2", 60);
    // If the equal score replaced the entry of b1, B would take the later time and fall behind A:
    // c, a, b instead of c, b, a.
    s.Submit(tokenB, "b3", 70);
    EXPECT_EQ(TopPlayers(s), (std::vector<std::string>{c, b, a}));
    EXPECT_EQ(s.Get("/v1/boards/all/rank/" + a).body, (json{{"rank", 3}, {"of", 3}, {"score", 70}}));
}

TEST_P(ServerTest, CursorsPageThroughTheBoard) {
    ServerProcess s(url, dir);
    std::vector<std::string> ids;
    for (int i = 0; i < 25; ++i) {
        auto [id, token] = s.NewPlayer("P" + std::to_string(i));
        // Integer division pairs the scores: players 0 and 1 get 1000, players 2 and 3 get 990,
        // and the last, player 24, gets 880 alone. Pages of ten end between pairs, while the ranks
        // inside each pair depend on the times.
        ASSERT_EQ(s.Submit(token, "r" + std::to_string(i), 1000 - (i / 2) * 10).status, 202);
        ids.push_back(id);
        // Equal scores then differ in their times (milliseconds), not only in their players' ids.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<std::string> seen;
    std::vector<size_t> pages;
    std::string path = "/v1/boards/all/top?limit=10";
    // Three pages are enough for 25 entries; the bound keeps a cursor that never ends from looping
    // forever.
    for (int guard = 0; guard < 10; ++guard) {
        Reply r = s.Get(path);
        ASSERT_EQ(r.status, 200) << r.text;
        pages.push_back(r.body["entries"].size());
        for (const json& e : r.body["entries"]) {
            // Ranks go on across pages and are not shared by ties: the second player with 1000 has
            // rank 2, and the second page starts at 11.
            EXPECT_EQ(e["rank"], int(seen.size()) + 1);
            seen.push_back(e["player"]);
        }
        if (r.body["next"].is_null()) break;
        // The cursor goes into the query as it was received, so its text has to be usable in a URL
        // without escaping.
        path = "/v1/boards/all/top?limit=10&after=" + std::string(r.body["next"]);
    }
    EXPECT_EQ(pages, (std::vector<size_t>{10, 10, 5}));
    EXPECT_EQ(seen, ids); // equal pairs of scores in the order they came
    // The limit is exactly the size of the board: a full page with nothing behind it must not
    // offer a next one.
    EXPECT_EQ(s.Get("/v1/boards/all/top?limit=25").body["next"], nullptr);
    EXPECT_EQ(s.Get("/v1/boards/all/top").body["entries"].size(), 10u); // the default

    // Around: k above and k below, clipped at the ends.
    struct Case {
        int player;
        int k;
        int firstRank;
        size_t count;
    };
    // The rank is the index plus one. Index 12 with k = 2 gives ranks 11 to 15; index 0 with k = 3
    // has nothing above and gives 1 to 4; index 24 with k = 1 gives 24 and 25; k = 0 gives the
    // player alone.
    for (const Case& c : {Case{12, 2, 11, 5}, Case{0, 3, 1, 4}, Case{24, 1, 24, 2}, Case{5, 0, 6, 1}}) {
        Reply r = s.Get("/v1/boards/all/around/" + ids[size_t(c.player)] + "?k=" + std::to_string(c.k));
        ASSERT_EQ(r.status, 200) << r.text;
        ASSERT_EQ(r.body["entries"].size(), c.count) << c.player;
        EXPECT_EQ(r.body["entries"][0]["rank"], c.firstRank) << c.player;
        EXPECT_EQ(s.Get("/v1/boards/all/rank/" + ids[size_t(c.player)]).body["rank"], c.player + 1);
    }
    // Five above and five below rank 13, so ranks 8 to 18.
    EXPECT_EQ(s.Get("/v1/boards/all/around/" + ids[12]).body["entries"].size(), 11u); // k = 5
}

TEST_P(ServerTest, WeekBoardsKeepPastWeeksApart) {
    const int64_t now = Now();
    const IsoWeek thisWeek = IsoWeekOf(now);
    // Three days of 86,400,000 ms before the start of this week always falls inside the last one,
    // whatever day the test runs.
    const int64_t lastWeekAt = WeekStartMs(thisWeek) - 3 * 86'400'000LL;
    const std::string lastWeek = WeekBoardKey(lastWeekAt);
    {
        // Last week's run, stored before the server starts.
        auto store = OpenStore(url);
        // The player goes in before the run that names it. The store is closed at the end of this
        // block, so the server opens the database afterwards and builds its boards from what it
        // finds there.
        store->ImportPlayers(
            {{{"old0123456789abcdef0123456789abc", "Old", false, lastWeekAt}, std::string(64, '1')}});
        store->ImportRuns(
            {{"old-run", "old0123456789abcdef0123456789abc", 500, lastWeekAt, RunStatus::Ranked, "", ""}});
    }
    ServerProcess s(url, dir);
    auto [id, token] = s.NewPlayer("New");
    s.Submit(token, "new-run", 100);

    // The old 500 leads the board of all time over the new 100, but must be missing from this
    // week's board.
    EXPECT_EQ(TopPlayers(s, "all"), (std::vector<std::string>{"old0123456789abcdef0123456789abc", id}));
    EXPECT_EQ(TopPlayers(s, "week"), (std::vector<std::string>{id}));
    EXPECT_EQ(TopPlayers(s, WeekBoardKey(now)), (std::vector<std::string>{id}));
    EXPECT_EQ(TopPlayers(s, lastWeek), (std::vector<std::string>{"old0123456789abcdef0123456789abc"}));
    // The board exists, but this player has no run on it, so asking for the rank is a 404.
    EXPECT_EQ(s.Get("/v1/boards/" + lastWeek + "/rank/" + id).status, 404);
    // 2020 is a year with 53 ISO weeks, so this is a real past week: an empty list, not an unknown
    // board.
    EXPECT_EQ(s.Get("/v1/boards/week-2020-W53/top").body["entries"], json::array());

    // Eight days after the start of this week is the second day of the next one. A week that has
    // not begun is no board, just like a week 54, an unknown word, a malformed week or a name in
    // the wrong case.
    const std::string nextWeek = WeekBoardKey(WeekStartMs(thisWeek) + 8 * 86'400'000LL);
    for (const std::string& board : {nextWeek, std::string("week-2027-W54"), std::string("month"),
                                     std::string("week-2027-3"), std::string("ALL")}) {
        Reply r = s.Get("/v1/boards/" + board + "/top");
        EXPECT_EQ(r.status, 404) << board;
        EXPECT_EQ(r.body["error"], "no such board") << board;
    }
}

TEST_P(ServerTest, OperatorsBanPlayersAndRemoveRunsWhileItRuns) {
    ServerProcess s(url, dir);
    const auto [cheat, cheatToken] = s.NewPlayer("Cheat");
    // Not a structured binding: the lambdas below capture it, which clang 14 does not allow.
    const auto fairPlayer = s.NewPlayer("Fair");
    const std::string fair = fairPlayer.first, fairToken = fairPlayer.second;
    s.Submit(fairToken, "fair-best", 300);
    s.Submit(fairToken, "fair-next", 200);
    s.Submit(cheatToken, "cheat", 999999);
    ASSERT_EQ(TopPlayers(s), (std::vector<std::string>{cheat, fair}));

    std::string out;
    // A second process changes the same store while the server runs. The server learns of it a
    // little later, which is why the boards are polled with Eventually.
    EXPECT_EQ(RunProgram({"--store", url, "--ban", cheat}, out), 0) << out;
    EXPECT_NE(out.find("player " + cheat + " banned"), std::string::npos) << out;
    EXPECT_TRUE(Eventually([&] { return TopPlayers(s) == std::vector<std::string>{fair}; }));
    EXPECT_TRUE(Eventually([&] { return TopPlayers(s, "week") == std::vector<std::string>{fair}; }));
    // By now the server has seen the ban, so the first try must already be refused.
    EXPECT_EQ(s.Submit(cheatToken, "cheat-2", 5).status, 403);
    EXPECT_EQ(s.Send("PATCH", "/v1/players/me", R"({"name":"Sorry"})", cheatToken).status, 403);

    EXPECT_EQ(RunProgram({"--store", url, "--remove-run", "fair-best"}, out), 0) << out;
    EXPECT_NE(out.find("falls back to run fair-next, score 200"), std::string::npos) << out;
    EXPECT_TRUE(Eventually([&] { return s.Get("/v1/boards/all/rank/" + fair).body["score"] == 200; }));
    // Asked once without polling: when the board of all time has fallen back to 200, the week's
    // board must have done so too.
    EXPECT_EQ(s.Get("/v1/boards/week/rank/" + fair).body["score"], 200);
    // Sending a removed run again is a repeat of a settled run. It reports the refusal and does
    // not bring the score of 300 back.
    EXPECT_EQ(s.Submit(fairToken, "fair-best", 300).body["status"], "refused");

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // A command whose player or run does not exist ends with 1, unlike bad arguments, which end
    // with 2 in the command line tests below.
    const Case cases[] = {
        {{"--store", url, "--ban", "nobody"}, 1, "--ban nobody: no such player"},
        {{"--store", url, "--remove-run", "nothing"}, 1, "--remove-run nothing: no such run"},
        {{"--store", url, "--stats"}, 0, "\"banned_players\": 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunProgram(c.args, out), c.code) << c.says;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    RunProgram({"--store", url, "--stats"}, out);
    // The output holds standard error as well, so parsing starts at the first brace, past any
    // lines printed before it.
    json stats = json::parse(out.substr(out.find('{')));
    EXPECT_EQ(stats["players"], 2);
    // fair-best, fair-next and cheat. The removed run and the banned player's run stay counted,
    // while cheat-2 was answered 403 and never stored.
    EXPECT_EQ(stats["runs"], 3);
    // Only Fair is left on the board.
    EXPECT_EQ(stats["boards"]["all"], 1);
}

TEST_P(ServerTest, BadRequestsGetOneClearErrorAndTheServerGoesOn) {
    ServerProcess s(url, dir);
    auto [id, token] = s.NewPlayer("Ok");
    s.Submit(token, "ok", 10);
    // 307,200 bytes, above the limit of 262,144 that the config test expects of the shipped file.
    const std::string big(size_t(300) * 1024, 'x');
    struct Case {
        const char* what;
        std::string method, path, body, token;
        int status;
    };
    // Many rows sit just past a limit: 17 characters in a name, 65 in a run id, 2147483648 as one
    // more than the largest int32, limit=101 and k=51. The 64 letters have the length of a real
    // token but belong to nobody, while "x y" can't be a token at all; both give 401. The 100,000
    // open brackets stay under the size limit, so they reach the JSON parser and must give 400,
    // not exhaust its stack.
    const Case cases[] = {
        {"unknown route", "GET", "/v2/health", "", "", 404},
        {"unknown route under v1", "GET", "/v1/nothing", "", "", 404},
        {"wrong method", "DELETE", "/v1/health", "", "", 405},
        {"name missing", "POST", "/v1/players", "{}", "", 400},
        {"name empty after trimming", "POST", "/v1/players", R"({"name":"   "})", "", 400},
        {"name too long", "POST", "/v1/players", R"({"name":"abcdefghijklmnopq"})", "", 400},
        {"name with a symbol", "POST", "/v1/players", R"({"name":"a<b"})", "", 400},
        {"name with a control character", "POST", "/v1/players", R"({"name":"a\u0007b"})", "", 400},
        {"name of the wrong type", "POST", "/v1/players", R"({"name":7})", "", 400},
        {"unknown field", "POST", "/v1/players", R"({"name":"x","admin":true})", "", 400},
        {"malformed JSON", "POST", "/v1/players", R"({"name":)", "", 400},
        {"not an object", "POST", "/v1/players", R"(["x"])", "", 400},
        {"a field twice", "POST", "/v1/players", R"({"name":"a","name":"b"})", "", 400},
        {"deep nesting", "POST", "/v1/players", std::string(100000, '['), "", 400},
        {"body too large", "POST", "/v1/players", big, "", 413},
        {"no token", "POST", "/v1/runs", R"({"run_id":"a","score":1,"recording":""})", "", 401},
        {"bad token", "POST", "/v1/runs", R"({"run_id":"a","score":1,"recording":""})", std::string(64, 'a'),
         401},
        {"token of the wrong form", "POST", "/v1/runs", R"({"run_id":"a","score":1,"recording":""})", "x y",
         401},
        {"rename without token", "PATCH", "/v1/players/me", R"({"name":"x"})", "", 401},
        {"negative score", "POST", "/v1/runs", R"({"run_id":"a","score":-1,"recording":""})", token, 400},
        {"score beyond int32", "POST", "/v1/runs", R"({"run_id":"a","score":2147483648,"recording":""})",
         token, 400},
        {"fractional score", "POST", "/v1/runs", R"({"run_id":"a","score":1.5,"recording":""})", token, 400},
        {"score as text", "POST", "/v1/runs", R"({"run_id":"a","score":"1","recording":""})", token, 400},
        {"run id too long", "POST", "/v1/runs",
         R"({"run_id":")" + std::string(65, 'a') + R"(","score":1,"recording":""})", token, 400},
        {"run id with a slash", "POST", "/v1/runs", R"({"run_id":"a/b","score":1,"recording":""})", token,
         400},
        {"recording missing", "POST", "/v1/runs", R"({"run_id":"a","score":1})", token, 400},
        {"recording of the wrong type", "POST", "/v1/runs", R"({"run_id":"a","score":1,"recording":{}})",
         token, 400},
        {"limit zero", "GET", "/v1/boards/all/top?limit=0", "", "", 400},
        {"limit too large", "GET", "/v1/boards/all/top?limit=101", "", "", 400},
        {"limit not a number", "GET", "/v1/boards/all/top?limit=ten", "", "", 400},
        {"limit twice", "GET", "/v1/boards/all/top?limit=1&limit=2", "", "", 400},
        {"unknown parameter", "GET", "/v1/boards/all/top?sort=asc", "", "", 400},
        {"bad cursor", "GET", "/v1/boards/all/top?after=abc", "", "", 400},
        {"bad escape", "GET", "/v1/boards/all/top?limit=%zz", "", "", 400},
        {"k too large", "GET", "/v1/boards/all/around/" + id + "?k=51", "", "", 400},
        {"unknown player's rank", "GET", "/v1/boards/all/rank/nobody", "", "", 404},
        {"unknown player around", "GET", "/v1/boards/all/around/nobody", "", "", 404},
    };
    for (const Case& c : cases) {
        Reply r = s.Send(c.method, c.path, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text.substr(0, 200);
        // The object check has to come first, because operator[] with a key throws on other JSON
        // types. On an object a missing key reads as null, so the row fails without an exception.
        EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string() &&
                    !std::string(r.body["error"]).empty())
            << c.what << ": " << r.text.substr(0, 200);
    }
    EXPECT_EQ(s.Get("/v1/health").status, 200);
    // The one good run is still the only entry after all the refused ones.
    EXPECT_EQ(TopPlayers(s), std::vector<std::string>{id});
    EXPECT_EQ(s.Get("/v1/boards/all/around/" + id).body["entries"].size(), 1u);
    EXPECT_EQ(s.Get("/v1/boards/all/around/" + id).body["entries"].size(), 1u);
    EXPECT_EQ(s.Stop(), 0);
}

TEST_P(ServerTest, RawBytesThatAreNotHttpAreRefused) {
    ServerProcess s(url, dir);
    // Each entry must get a 4xx answer. The string with NUL bytes needs its length of 8, or it
    // would end at the first one. The last two never finish: one stops inside a header, the other
    // promises 50 body bytes and sends 8, so only the read timeout can end them.
    const std::string requests[] = {
        "GARBAGE\r\n\r\n",
        "GET /v1/health HTTP/1.1\r\nHost: x\r\n" + std::string(20000, 'h') + ": v\r\n\r\n",
        // Endless short fields: the head as a whole is bounded, not only each line.
        [] {
            std::string flood = "GET /v1/health HTTP/1.1\r\nHost: x\r\n";
            // No field is longer than 11 bytes, such as "X-4999: y" with its line end, yet
            // together they come to about 54 KB.
            for (int i = 0; i < 5000; ++i) flood += "X-" + std::to_string(i) + ": y\r\n";
            return flood + "\r\n";
        }(),
        "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n{}",
        std::string("\0\0\0\0\r\n\r\n", 8),
        // A head that never ends: answered 408 once the request's time is up.
        "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Slow: ",
        "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{\"name\":",
    };
    for (const std::string& raw : requests) {
        // Sent on a raw socket: the client library would refuse to send most of these.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(s.Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The server may close the connection early; MSG_NOSIGNAL turns that into an error here
        // instead of a SIGPIPE that would end the test program.
        ASSERT_EQ(send(fd, raw.data(), raw.size(), MSG_NOSIGNAL), ssize_t(raw.size()));
        // Read the answer's head only: the connection stays open for the next request.
        timeval wait{5, 0};
        // Five seconds is far above the 500 ms read timeout of the test config, so the unfinished
        // requests are answered in time, and a server that stays silent fails the check instead of
        // hanging the test.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        char buf[4096];
        // Reads until the blank line after the head. recv gives 0 when the server closes and -1 on
        // a timeout, and both end the loop with what has arrived so far.
        for (ssize_t n;
             answer.find("\r\n\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, size_t(n));
        close(fd);
        EXPECT_TRUE(std::regex_search(answer, std::regex("^HTTP/1\\.1 4[0-9][0-9] ")))
            << answer.substr(0, 200);
    }
    EXPECT_EQ(s.Get("/v1/health").status, 200);
}

TEST_P(ServerTest, RateLimitsAnswer429WithRetryAfter) {
    // The address limit is set high so that only the other two can bite. Creating refills at 0.1 a
    // second, ten seconds for one player, and submitting at 0.5, two seconds for one run, so a
    // quick test sees just the bursts of 2 and 3.
    ServerProcess s(url, dir, R"toml(
[limits]
address_rate = 1000.0
address_burst = 1000.0
submit_rate = 0.5
submit_burst = 3.0
create_rate = 0.1
create_burst = 2.0
[verify]
replay = false
)toml");
    auto [id, token] = s.NewPlayer("One");
    auto [id2, token2] = s.NewPlayer("Two");
    // The two players above have used up the burst of 2.
    Reply third = s.Send("POST", "/v1/players", R"({"name":"Three"})");
    EXPECT_EQ(third.status, 429);
    EXPECT_GE(std::stoi(third.retryAfter), 1);
    std::vector<int> statuses;
    statuses.reserve(5);
    for (int i = 0; i < 5; ++i) statuses.push_back(s.Submit(token, "r" + std::to_string(i), i).status);
    // The burst of 3 lets r0 to r2 through, and the loop is over before the two seconds for
    // another run have passed.
    EXPECT_EQ(statuses, (std::vector<int>{202, 202, 202, 429, 429}));
    Reply limited = s.Submit(token, "r9", 9);
    EXPECT_EQ(limited.status, 429);
    EXPECT_TRUE(limited.body["error"].is_string());
    EXPECT_GE(std::stoi(limited.retryAfter), 1);
    // Another player's bucket is their own.
    EXPECT_EQ(s.Submit(token2, "s1", 1).status, 202);
    // The accepted scores are 0, 1 and 2. The runs answered 429, up to the 9 of r9, must have left
    // no score.
    EXPECT_EQ(s.Get("/v1/boards/all/rank/" + id).body["score"], 2);
}

TEST_P(ServerTest, TheAddressLimitCoversEveryRoute) {
    // At 0.2 a second a new request is earned after five seconds, so only the burst of 5 counts
    // here.
    ServerProcess s(url, dir, "[limits]\naddress_rate = 0.2\naddress_burst = 5.0\n");
    std::vector<int> statuses;
    statuses.reserve(7);
    // Alternates between two routes: with a bucket for each route neither would see more than four
    // requests, and none would be refused.
    for (int i = 0; i < 7; ++i) statuses.push_back(s.Get(i % 2 ? "/v1/health" : "/v1/boards/all/top").status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 200, 429, 429}));
}

TEST_P(ServerTest, ConnectionsBeyondTheCapWaitTheirTurn) {
    // One thread and one connection at most, so a second client can only be served once the first
    // connection is given up.
    ServerProcess s(url, dir, "[http]\nthreads = 1\nmax_connections = 1\nkeep_alive_timeout_s = 1\n");
    // The one thread serves a kept-alive connection until it has been idle for a second.
    httplib::Client first("127.0.0.1", s.Port());
    // The client stays in scope and idle, which keeps its connection open and the only thread busy
    // with it.
    first.set_keep_alive(true);
    ASSERT_TRUE(first.Get("/v1/health"));
    const auto start = std::chrono::steady_clock::now();
    Reply second = s.Get("/v1/health");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.status, 200);
    // The idle second began slightly before `start`, so the wait may measure a little under one
    // second; half a second still proves that the second client had to wait.
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_P(ServerTest, SigtermKeepsEveryAcceptedRun) {
    // Held by pointer and stopped in the middle of the test, while the senders are still at work.
    auto s = std::make_unique<ServerProcess>(url, dir);
    std::vector<std::pair<std::string, std::string>> players;
    players.reserve(4);
    for (int i = 0; i < 4; ++i) players.push_back(s->NewPlayer("P" + std::to_string(i)));
    // Guards `accepted`, which all sender threads fill; `answered` is atomic and needs no lock.
    std::mutex lock;
    std::set<std::string> accepted;
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (size_t t = 0; t < players.size(); ++t) {
        // `t` is captured by value since the loop goes on changing it; everything else is shared
        // by reference and lives until the joins below.
        senders.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", s->Port());
            c.set_keep_alive(true);
            const httplib::Headers auth{{"Authorization", "Bearer " + players[t].second}};
            // 8000 runs in all, far more than the 100 answers waited for below, so that SIGTERM is
            // meant to arrive in mid-stream.
            for (int i = 0; i < 2000; ++i) {
                const std::string runId = "t" + std::to_string(t) + "-" + std::to_string(i);
                auto r =
                    c.Post("/v1/runs", auth, json{{"run_id", runId}, {"score", i}, {"recording", "r"}}.dump(),
                           "application/json");
                // No answer means that the server is going away. Whether this run was kept is
                // unknown, so it is not counted as accepted.
                if (!r) break;
                if (r->status == 202) {
                    // Only a run whose 202 has reached the client is recorded, since that answer
                    // is the promise being tested.
                    std::lock_guard hold(lock);
                    accepted.insert(runId);
                }
                ++answered;
            }
        });
    }
    while (answered < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopped before the joins: the senders end because their requests stop being answered.
    EXPECT_EQ(s->Stop(), 0) << s->Log();
    for (std::thread& t : senders) t.join();
    ASSERT_GE(accepted.size(), 100u);

    auto store = OpenStore(url);
    size_t missing = 0;
    // Reads the store directly, so a run missing here was lost on disk and not merely left off a
    // board.
    for (const std::string& runId : accepted) missing += store->FindRun(runId) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << "of " << accepted.size();
    // The boards are rebuilt from the store at the next start.
    ServerProcess again(url, dir);
    for (size_t t = 0; t < players.size(); ++t) {
        // Stays -1 when no run of this player was accepted, and then there is no rank to ask for.
        int best = -1;
        for (const std::string& runId : accepted)
            if (runId.starts_with("t" + std::to_string(t) + "-"))
                best = std::max(best, std::stoi(runId.substr(runId.find('-') + 1)));
        // The number after the dash in a run id is also its score: "t2-17" scored 17. The highest
        // accepted number is therefore the score that the rebuilt board must show.
        if (best >= 0) {
            EXPECT_EQ(again.Get("/v1/boards/all/rank/" + players[t].first).body["score"], best);
        }
    }
}

// Runs every test above once for each store kind, with the kind as the last part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::ValuesIn(StoreKinds()),
                         [](const auto& info) { return info.param; });

TEST(ServerCommandLineTest, BadArgumentsAndConfigsAreOneClearLine) {
    TempDir dir;
    const std::string bad = (dir.Path() / "bad.toml").string();
    { std::ofstream(bad) << "[http]\nthreads = 0\n"; }
    const std::string unknown = (dir.Path() / "unknown.toml").string();
    { std::ofstream(unknown) << "[limits]\naddress_rate = 1.0\nburst = 2\n"; }
    // Not created here. The rows that need a data folder get this one, so they stay out of the
    // user's own, and the last row expects an empty store in it.
    const std::string data = (dir.Path() / "data").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // Bad arguments and bad config files end with 2 before any serving starts. The config rows
    // also check that the line number is kept: `burst` is the third line of its file.
    const Case cases[] = {
        {{"--listen", "127.0.0.1"}, 2, "--listen 127.0.0.1: expected HOST:PORT"},
        {{"--listen", "127.0.0.1:70000"}, 2, "expected HOST:PORT with a port from 0 to 65535"},
        {{"--store", "mysql:x"}, 2, "--store mysql:x: expected sqlite:PATH or postgres:CONNINFO"},
        {{"--config", bad, "--data-dir", data}, 2, "bad.toml:2: key 'http.threads'"},
        {{"--config", unknown, "--data-dir", data}, 2, "unknown.toml:3: key 'limits.burst'"},
        {{"--config", (dir.Path() / "none.toml").string(), "--data-dir", data}, 2, "none.toml"},
        {{"--log-level", "loud"}, 2, "--log-level"},
        {{"--frobnicate"}, 2, "frobnicate"},
        {{"--data-dir", data, "--stats"}, 0, "\"players\": 0"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunProgram(c.args, out), c.code) << c.says << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST(ServerCommandLineTest, TheDataFolderDefaultsUnderXdgDataHome) {
    TempDir dir;
    // The child inherits the environment through fork and execv, so setting the variable here is
    // enough to reach the program.
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    std::string out;
    EXPECT_EQ(RunProgram({"--stats"}, out), 0) << out;
    // Cleared before the check, so later tests in this process do not inherit a folder that is
    // about to be deleted.
    unsetenv("XDG_DATA_HOME");
    // Even --stats, which only reports, has to create the database under the default path.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "quillaby-server" / "leaderboard.db")) << out;
}

} // namespace
} // namespace srv::test
