#pragma once
// The API on HTTP/1.1 (Boost.Beast's parser): every request of every method goes to Api::Handle.
// Connections are served by a fixed pool of `threads`; at most `maxConnections` are accepted at once,
// and while that many are, accepting waits, so further clients queue in the kernel (`listenBacklog`).
// A request's head is held to 16 KiB (431), its body to maxBodyBytes (413), both to readTimeoutMs
// together (408); a malformed one gets 400. Each of those closes the connection after its answer.
#include "server/Api.h"

#include <memory>
#include <string>

namespace srv {

class HttpServer {
  public:
    HttpServer(Api& api, const HttpSettings& settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on host:port (port 0: any free one). Returns the port, or -1 with `error` set.
    int Bind(const std::string& host, int port, std::string& error);
    // Serves until Stop; returns once every accepted connection has been answered (a kept-alive
    // connection is closed after its current request).
    void Run();
    // From any thread (the signal watcher): stops accepting and lets the connections finish.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace srv
