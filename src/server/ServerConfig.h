#pragma once
// The server's settings, from a TOML file (config/server.toml is the shipped one, and its values are
// also the built-in defaults). Every key is range-checked; a bad file is refused with one line per
// problem naming the file, line, key and the expected range, and the server does not start.
#include <optional>
#include <string>
#include <vector>

namespace srv {

struct HttpSettings {
    int threads = 64;                // connections served at once, each on a thread of the pool
    int maxConnections = 1024;       // accepted, served or waiting for a thread; beyond it
                                     // connections wait in the kernel's listen queue
    int listenBacklog = 1024;        // connections the kernel queues before accept
    int maxBodyBytes = 256 * 1024;   // larger bodies are answered 413
    int readTimeoutMs = 5000;        // a request's head and body arrive within this, or 408
    int writeTimeoutMs = 5000;       // per write of a response to a client that does not read
    int keepAliveTimeoutS = 5;       // an idle kept-alive connection is closed after this
    int keepAliveMaxRequests = 1000; // requests on one connection before it is closed
    std::string allowedOrigins;      // pages that may call from a browser, space-separated (Cors.h)
};

// Token buckets; a rate of 0 turns that limit off.
struct LimitSettings {
    double addressRate = 50; // requests per second from one address, any route
    double addressBurst = 200;
    double submitRate = 2; // run submissions per second of one player
    double submitBurst = 20;
    double createRate = 0.5; // new players per second from one address
    double createBurst = 20;
};

struct BoardSettings {
    int defaultTop = 10; // top list length when no limit is given
    int maxTop = 100;
    int defaultAround = 5; // entries above and below in "around me"
    int maxAround = 50;
    int cachedPastWeeks = 8; // past week boards kept in memory once read
};

struct VerifySettings {
    int queueLength = 10000; // pending runs waiting in memory; the rest wait in the store
    int workers = 1;
    // Off, every run is ranked as sent (a store's load test, with recordings that are no runs).
    bool replay = true;
};

struct ServerConfig {
    HttpSettings http;
    LimitSettings limits;
    BoardSettings boards;
    VerifySettings verify;
};

// Reads `path` over the built-in defaults. None with `errors` filled when the file is bad.
std::optional<ServerConfig> LoadServerConfig(const std::string& path, std::vector<std::string>& errors);
// The same for text (tests, the fuzzer); `path` only names it in errors.
std::optional<ServerConfig> ParseServerConfig(const std::string& text, const std::string& path,
                                              std::vector<std::string>& errors);

} // namespace srv
