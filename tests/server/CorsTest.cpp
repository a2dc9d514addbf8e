// Which browser pages may call the API: the allowed-origins key, and the real server's answers to an
// allowed page, to another page, and to a client that sends no Origin at all.
#include "server/Cors.h"
#include "server/ServerConfig.h"
#include "server/ServerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace srv::test {
namespace {

// Tests the origin list in two stages: the config parser accepts or refuses the key's text, then
// server processes started with or without a list are sent requests over loopback. Ask sends one
// well-formed request on a fresh client and reduces the reply to an Answer, while Exchange writes
// raw bytes so that a malformed request can follow a good one on the same connection. The server
// tests own a temporary directory and a fresh SQLite store each, and check that the port is above
// 0 before sending anything.
TEST(CorsTest, TheOriginListIsCheckedLikeEveryOtherKey) {
    struct Case {
        const char* value;
        bool ok;
    };
    // An entry is scheme, host and optional port, separated by spaces. Ports run from 1 to 65535,
    // so 0 and 65536 mark both edges, and an IPv6 host needs its closing bracket. A comma does not
    // separate entries.
    const Case cases[] = {
        {"", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080 https://play.example.org", true},
        {"  http://[::1]:9000   http://a-b.c ", true},
        {"https://example.org:443", true},
        {"http://127.0.0.1:8080/", false}, // a path: no browser sends one
        {"http://example.org/page", false},
        {"ftp://example.org", false},
        {"example.org", false},
        {"*", false}, // every page would be an open door to a player's token
        {"http://", false},
        {"http://host:0", false},
        {"http://host:65536", false},
        {"http://host:", false},
        {"http://ho st", false},
        {"http://[::1", false},
        {"http://127.0.0.1:8080,http://localhost:8080", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const std::string text = std::string("[http]\nallowed_origins = \"") + c.value + "\"\n";
        const auto config = ParseServerConfig(text, "s.toml", errors);
        EXPECT_EQ(bool(config), c.ok) << c.value;
        if (c.ok) {
            // The value is kept exactly as written, extra spaces included; cutting it into single
            // origins is left to SplitOrigins.
            EXPECT_EQ(config->http.allowedOrigins, c.value);
        } else {
            // One bad value gives one message, however many origins stand beside it. The assertion
            // also guards the errors[0] read below.
            ASSERT_EQ(errors.size(), 1u) << c.value;
            EXPECT_EQ(errors[0].find("s.toml:2: key 'http.allowed_origins'"), 0u) << errors[0];
        }
    }
    std::vector<std::string> errors;
    // An array is refused even when the origin inside it is valid: the key takes a single string.
    EXPECT_FALSE(ParseServerConfig("[http]\nallowed_origins = [\"http://a\"]\n", "s.toml", errors));
    const auto shipped = LoadServerConfig(std::string(QB_SOURCE_DIR) + "/config/server.toml", errors);
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->http.allowedOrigins, ""); // no page may, until the operator says which
    // Leading, trailing and doubled spaces yield no empty origins.
    EXPECT_EQ(SplitOrigins(" http://a  http://b:1 "), (std::vector<std::string>{"http://a", "http://b:1"}));
}

// The parts of a reply that the tests compare. A status of 0 means that no reply came, so it can't
// match an expected HTTP status.
struct Answer {
    int status = 0;
    httplib::Headers headers;
    // A missing header reads as an empty string, which lets the tests compare against "" to check
    // for absence. It can't tell a missing header from an empty one.
    std::string header(const std::string& key) const {
        auto it = headers.find(key);
        return it == headers.end() ? "" : it->second;
    }
};

Answer Ask(int port, const std::string& method, const std::string& path, const httplib::Headers& headers,
           const std::string& body = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(5, 0);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    req.body = body;
    if (!body.empty()) req.set_header("Content-Type", "application/json");
    auto res = client.send(req);
    if (!res) return {};
    return {res->status, res->headers};
}

TEST(CorsTest, TheServerAnswersAnAllowedPageAndNoOther) {
    TempDir dir;
    const std::string allowed = "http://127.0.0.1:8123";
    std::string config = kTestConfig;
    // "[http]\n" is 7 characters long, so the key lands directly under its section header and
    // belongs to that table. kTestConfig must contain that header.
    config.insert(config.find("[http]\n") + 7,
                  "allowed_origins = \"http://localhost:8123 " + allowed + "\"\n");
    ServerProcess server(FreshStoreUrl("sqlite", dir), dir, config);
    ASSERT_GT(server.Port(), 0) << server.Log();
    const httplib::Headers preflightOf = {{"Access-Control-Request-Method", "POST"},
                                          {"Access-Control-Request-Headers", "authorization, content-type"}};

    struct Case {
        const char* what;
        std::string method, path, origin;
        bool preflight;
        int status;
        bool allowsOrigin;
    };
    // An origin has to match as a whole: port 812 is a prefix of 8123 and is still turned away. A
    // page that isn't listed gets 405 for its preflight, but its plain GET is still answered with
    // 200; only the missing header makes the browser withhold the body from the page. Errors such
    // as 404 carry the header too, so an allowed page can read them.
    const Case cases[] = {
        {"an allowed page's preflight", "OPTIONS", "/v1/runs", allowed, true, 204, true},
        {"the other allowed page's", "OPTIONS", "/v1/players", "http://localhost:8123", true, 204, true},
        {"another page's preflight", "OPTIONS", "/v1/runs", "http://127.0.0.1:9999", true, 405, false},
        {"a prefix of an allowed origin", "OPTIONS", "/v1/runs", "http://127.0.0.1:812", true, 405, false},
        {"an allowed page's read", "GET", "/v1/boards/all/top", allowed, false, 200, true},
        {"another page's read", "GET", "/v1/boards/all/top", "http://evil.example", false, 200, false},
        {"a client without Origin", "GET", "/v1/boards/all/top", "", false, 200, false},
        {"an allowed page's error", "GET", "/v1/nowhere", allowed, false, 404, true},
    };
    for (const Case& c : cases) {
        httplib::Headers headers;
        // An empty origin stands for sending no Origin header at all, not for sending an empty
        // one.
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        if (c.preflight) headers.insert(preflightOf.begin(), preflightOf.end());
        const Answer a = Ask(server.Port(), c.method, c.path, headers);
        EXPECT_EQ(a.status, c.status) << c.what;
        // The reply names the one origin that asked, not the configured list, since this header
        // can hold only a single origin.
        EXPECT_EQ(a.header("Access-Control-Allow-Origin"), c.allowsOrigin ? c.origin : "") << c.what;
        EXPECT_EQ(a.header("Vary"), "Origin") << c.what; // caches keep one page's answer from another
        if (c.preflight && c.allowsOrigin) {
            EXPECT_EQ(a.header("Access-Control-Allow-Methods"), "GET, POST") << c.what;
            EXPECT_EQ(a.header("Access-Control-Allow-Headers"), "Authorization, Content-Type") << c.what;
        }
    }

    // A page's whole sign-in: the preflight, then the request it allowed, on one kept-alive connection.
    httplib::Client client("127.0.0.1", server.Port());
    // Without keep-alive the client would open a new connection for the POST, and the second
    // request would no longer follow the preflight on the same one.
    client.set_keep_alive(true);
    auto pre =
        client.Options("/v1/players", {{"Origin", allowed}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    auto made = client.Post("/v1/players", {{"Origin", allowed}}, R"({"name":"Fern"})", "application/json");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 201) << made->body;
    EXPECT_EQ(made->get_header_value("Access-Control-Allow-Origin"), allowed);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// What the server writes back to `bytes` on one connection, until it closes it or 3 s pass.
std::string Exchange(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    // If connecting fails or the send is cut short, the result stays empty, and the caller's
    // search for a status line then fails.
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        send(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size())) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        char buf[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            // Waiting in slices of 100 ms brings the loop back to its deadline check even when the
            // server stays silent.
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            // 0 means the server closed its side and a negative value is an error; either way,
            // what was read so far is returned.
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
    }
    close(fd);
    return got;
}

// Checks that the allowed origin of one request does not carry over to the reply for the next one
// on the same connection. The second request can't be parsed, so it has no Origin of its own.
TEST(CorsTest, ABadRequestAfterAnAllowedOneGetsNoCorsHeader) {
    TempDir dir;
    std::string config = kTestConfig;
    config.insert(config.find("[http]\n") + 7, "allowed_origins = \"http://127.0.0.1:8123\"\n");
    ServerProcess server(FreshStoreUrl("sqlite", dir), dir, config);
    ASSERT_GT(server.Port(), 0) << server.Log();
    // Both requests go out in one write, and the blank line after the Origin header ends the
    // first.
    const std::string got = Exchange(server.Port(), "GET /v1/boards/all/top HTTP/1.1\r\nHost: x\r\n"
                                                    "Origin: http://127.0.0.1:8123\r\n\r\n"
                                                    "NOT HTTP AT ALL\r\n\r\n");
    // The 400 status line divides the output: text before it belongs to the first reply, text from
    // it onwards to the second.
    const size_t second = got.find("HTTP/1.1 400");
    ASSERT_NE(second, std::string::npos) << got;
    EXPECT_NE(got.substr(0, second).find("Access-Control-Allow-Origin: http://127.0.0.1:8123"),
              std::string::npos)
        << got;
    // Searching from the second status line keeps the first reply's header, which is expected, out
    // of this check.
    EXPECT_EQ(got.find("Access-Control-Allow-Origin", second), std::string::npos) << got;
}

// The server starts on its default test config with no list added. The preflight then gets the
// same 405 as an unlisted page's, and a read still succeeds but without the CORS header.
TEST(CorsTest, WithoutAListNoPageIsAnswered) {
    TempDir dir;
    ServerProcess server(FreshStoreUrl("sqlite", dir), dir);
    ASSERT_GT(server.Port(), 0) << server.Log();
    const Answer pre = Ask(server.Port(), "OPTIONS", "/v1/runs",
                           {{"Origin", "http://127.0.0.1:8123"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(pre.status, 405);
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "");
    const Answer read =
        Ask(server.Port(), "GET", "/v1/boards/all/top", {{"Origin", "http://127.0.0.1:8123"}});
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.header("Access-Control-Allow-Origin"), "");
    // With no list the reply is the same for every origin, so caches need no Vary; once a list is
    // set, even requests without Origin get it.
    EXPECT_EQ(read.header("Vary"), "");
}

} // namespace
} // namespace srv::test
