// Fuzzes the leaderboard server's request handling on a real SQLite store. The first byte chooses:
//  0-3: the rest is the JSON body of POST /v1/players, POST /v1/runs (with a valid token),
//       PATCH /v1/players/me, or the query of a top list, handed to the API directly;
//  4-:  the rest is raw bytes on a TCP connection to the HTTP server on loopback (the request parser,
//       the body cap and the routes together).
// Every answer must be JSON with a status the API documents, and a 5xx is a finding.
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace {
namespace fs = std::filesystem;
using namespace srv;

struct World {
    fs::path dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<Leaderboards> boards;
    AcceptingVerifier verifier;
    std::unique_ptr<Api> api;
    std::unique_ptr<HttpServer> http;
    std::thread serving;
    int port = 0;
    std::string token;

    World() {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "quillaby-server-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        ServerLog::SetLevel(LogLevel::Error);
        store = OpenSqliteStore((dir / "store.db").string());
        boards = std::make_unique<Leaderboards>(*store, 2);
        ServerConfig config;
        config.limits = {0, 1, 0, 1, 0, 1};
        config.http.threads = 4;
        config.http.readTimeoutMs = 50;
        config.http.keepAliveTimeoutS = 0;
        api = std::make_unique<Api>(*store, *boards, verifier, nullptr, config, [] { return NowMs(); });
        ApiRequest create{"POST", "/v1/players", "", {}, "", R"({"name":"Fuzz"})", "127.0.0.1"};
        token = nlohmann::json::parse(api->Handle(create).body)["token"];
        http = std::make_unique<HttpServer>(*api, config.http);
        std::string error;
        port = http->Bind("127.0.0.1", 0, error);
        if (port <= 0) std::abort();
        serving = std::thread([this] { http->Run(); });
    }
    ~World() {
        http->Stop();
        serving.join();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void Check(const ApiResponse& r) {
    static const std::set<int> documented{200, 201, 202, 400, 401, 403, 404, 405, 409, 413, 429};
    if (!documented.count(r.status)) std::abort();
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (!body.is_object()) std::abort();
    if (r.status >= 400 && !body["error"].is_string()) std::abort();
}

void Raw(World& w, const uint8_t* data, size_t size) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(w.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Thousands of connections a second can meet a full listen queue now and then; a server that
    // stops accepting for a whole second is a finding.
    int tries = 0;
    while (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (++tries == 100) {
            std::fprintf(stderr, "connect: %s\n", std::strerror(errno));
            std::abort();
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fd = socket(AF_INET, SOCK_STREAM, 0);
    }
    (void)!send(fd, data, size, MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    timeval wait{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buf[4096];
    while (recv(fd, buf, sizeof buf, 0) > 0) {
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    World& w = TheWorld();
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
    case 0: Check(w.api->Handle({"POST", "/v1/players", "", {}, "", rest, "10.0.0.1"})); break;
    case 1: Check(w.api->Handle({"POST", "/v1/runs", "", {}, "Bearer " + w.token, rest, "10.0.0.1"})); break;
    case 2:
        Check(w.api->Handle({"PATCH", "/v1/players/me", "", {}, "Bearer " + w.token, rest, "10.0.0.1"}));
        break;
    case 3: Check(w.api->Handle({"GET", "/v1/boards/all/top", rest, {}, "", "", "10.0.0.1"})); break;
    default: Raw(w, data + 1, size - 1); break;
    }
    return 0;
}
