// HTTP/1.1 with Boost.Beast's parser over plain sockets. Each connection is served on a thread of a
// bounded pool, reading requests whole before they reach the API: Beast bounds the head and the body,
// and the socket below gives every request one deadline for its head and body together, so a slow
// or endless sender costs a thread for read_timeout_ms and a few kilobytes, never more.
#include "server/HttpServer.h"
#include "server/Cors.h"

#include "server/ServerLog.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace srv {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;

// The request line and header fields together.
constexpr std::size_t kHeaderLimit = std::size_t(16) * 1024;
// Idle waits wake this often to see whether the server is stopping.
constexpr int kPollSliceMs = 100;

// The steady clock does not follow changes of the wall clock, so deadlines and measured times hold
// when the system time is set.
int64_t SteadyUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A connected socket as Beast's synchronous stream, every read and write bounded by a deadline.
class SocketStream {
  public:
    // The descriptor is borrowed: nothing here closes it, and Run's job does so after Serve
    // returns.
    explicit SocketStream(int fd) : _fd(fd) {}

    // Reads must be done by `atUs` (steady clock, microseconds).
    void ReadDeadline(int64_t atUs) { _readDeadlineUs = atUs; }
    void WriteTimeoutMs(int ms) { _writeTimeoutMs = ms; }

    template <class Buffers> std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
        // Only the first buffer of the sequence is filled; a short read is allowed, as Beast calls
        // again until it has what it needs.
        const net::mutable_buffer b = *net::buffer_sequence_begin(buffers);
        for (;;) {
            // The time left is worked out anew on every pass, so a sender that trickles bytes
            // cannot extend the deadline.
            const int64_t leftUs = _readDeadlineUs - SteadyUs();
            if (leftUs <= 0) {
                ec = beast::error::timeout;
                return 0;
            }
            pollfd p{_fd, POLLIN, 0};
            // The + 1 rounds up, so that 400 us left waits 1 ms instead of spinning with a zero
            // timeout. The wait is capped at 1000 ms: with 2,500,000 us left, 2501 becomes 1000
            // and the loop comes round again.
            const int ready =
                poll(&p, 1, int(std::min<int64_t>(leftUs / 1000 + 1, int64_t(kPollSliceMs) * 10)));
            if (ready < 0 && errno != EINTR) return Fail(ec);
            if (ready <= 0) continue;
            const ssize_t n = recv(_fd, b.data(), b.size(), 0);
            if (n > 0) {
                ec = {};
                return std::size_t(n);
            }
            if (n == 0) {
                ec = net::error::eof;
                return 0;
            }
            // EAGAIN can still follow a successful poll, so it leads back to waiting, as an
            // interrupted call does.
            if (errno != EINTR && errno != EAGAIN) return Fail(ec);
        }
    }
    // Beast's stream requirements include a throwing overload beside the one with an error code.
    template <class Buffers> std::size_t read_some(const Buffers& buffers) {
        beast::error_code ec;
        const std::size_t n = read_some(buffers, ec);
        if (ec) throw beast::system_error(ec);
        return n;
    }

    template <class Buffers> std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
        // Sends from the first non-empty buffer and returns; http::write calls again with whatever
        // remains, so partial sends need no loop here.
        for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers); ++it) {
            const net::const_buffer b = *it;
            if (b.size() == 0) continue;
            pollfd p{_fd, POLLOUT, 0};
            // The timeout starts afresh with each call: it limits how long the peer may accept
            // nothing, not the time for the whole response.
            const int ready = poll(&p, 1, _writeTimeoutMs);
            if (ready == 0) {
                ec = beast::error::timeout;
                return 0;
            }
            if (ready < 0) return Fail(ec);
            // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it
            // SIGPIPE would by default end the whole process.
            const ssize_t n = send(_fd, b.data(), b.size(), MSG_NOSIGNAL);
            if (n < 0) {
                // Zero bytes without an error means no progress yet, and makes http::write try
                // again.
                if (errno == EINTR || errno == EAGAIN) {
                    ec = {};
                    return 0;
                }
                return Fail(ec);
            }
            ec = {};
            return std::size_t(n);
        }
        ec = {};
        return 0;
    }
    template <class Buffers> std::size_t write_some(const Buffers& buffers) {
        beast::error_code ec;
        const std::size_t n = write_some(buffers, ec);
        if (ec) throw beast::system_error(ec);
        return n;
    }

  private:
    // Must be called straight after the failed system call, before anything else can change errno.
    std::size_t Fail(beast::error_code& ec) {
        ec = beast::error_code(errno, beast::system_category());
        return 0;
    }
    int _fd;
    // An absolute time. While it is 0, reads time out at once, so Serve sets it before parsing
    // each request.
    int64_t _readDeadlineUs = 0;
    int _writeTimeoutMs = 5000;
};

// A fixed set of threads serving connections; Enqueue (the accept loop) waits while `cap` connections
// are being served or waiting, so that further ones stay in the kernel's listen queue.
class BoundedPool {
  public:
    BoundedPool(int threads, int cap) : _cap(std::size_t(cap)) {
        // The threads start in the constructor's body, when all the members they use, including
        // those declared last, have been initialised.
        for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Work(); });
    }
    ~BoundedPool() { Shutdown(); }
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    void Enqueue(std::function<void()> job) {
        std::unique_lock hold(_lock);
        // The cap covers queued and running jobs together. With 4 threads and a cap of 10, 4
        // connections are served and 6 wait; the next Enqueue blocks, holding a connection that is
        // already accepted.
        _roomFree.wait(hold, [&] { return _stopping || _jobs.size() + _busy < _cap; });
        _jobs.push_back(std::move(job));
        _work.notify_one();
    }

    // Serves what was accepted, then joins the threads.
    void Shutdown() {
        {
            // The flag changes under the lock so that a thread between testing its condition and
            // going to sleep cannot miss the wake-up.
            std::lock_guard hold(_lock);
            _stopping = true;
        }
        _work.notify_all();
        _roomFree.notify_all();
        for (std::thread& t : _threads)
            if (t.joinable()) t.join();
        // Clearing the list makes a second call harmless: Run shuts the pool down itself, and the
        // destructor does so again.
        _threads.clear();
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock hold(_lock);
                _work.wait(hold, [&] { return _stopping || !_jobs.empty(); });
                // Tested on the queue and not on _stopping, so jobs still queued at shutdown are
                // run before the threads leave; each job owns a descriptor that it must close.
                if (_jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
                // Raised under the same lock as the pop, so the sum that Enqueue tests never
                // misses a job on its way from the queue to a thread.
                ++_busy;
            }
            // Runs without the lock; holding it would let only one connection be served at a time.
            job();
            {
                std::lock_guard hold(_lock);
                --_busy;
            }
            // Waking one waiter is enough, since only the accept loop in Run enqueues.
            _roomFree.notify_one();
        }
    }

    std::size_t _cap;
    std::mutex _lock;
    std::condition_variable _work, _roomFree;
    std::deque<std::function<void()>> _jobs;
    std::size_t _busy = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

// The port is left out, so all connections from one address share the same key for the per-address
// limit. A family other than IPv4 and IPv6 gives an empty string.
std::string PeerAddress(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    } else if (a.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
    }
    return text;
}

// The status picks the level: 503 is logged as an error and 404 as info, both with the response
// body for its reason, while 200 goes to debug without it.
void LogRequest(const std::string& method, const std::string& path, int status, const std::string& remote,
                int64_t startUs, const std::string& body) {
    // A path may be 16 KiB of anything: the line keeps its start.
    std::string line = method.substr(0, 16);
    line.append(" ").append(path.size() > 200 ? path.substr(0, 200) + "..." : path);
    line.append(" ").append(std::to_string(status)).append(" ").append(remote);
    char ms[32];
    std::snprintf(ms, sizeof ms, " %.2f ms", double(SteadyUs() - startUs) / 1000.0);
    line.append(ms);
    if (status >= 500) {
        ServerLog::Error(line + " " + body);
    } else if (status >= 400) {
        ServerLog::Info(line + " " + body);
    } else {
        ServerLog::Debug(line);
    }
}

} // namespace

// State shared by the accept loop, the pool's threads and Stop. Only stopping changes while
// connections are served, hence the atomic. The constructor fills api and settings by position, so
// they must stay the first two members.
struct HttpServer::Impl {
    Api& api;
    HttpSettings settings;
    int listenFd = -1;
    std::atomic<bool> stopping{false};

    void Serve(int fd, const std::string& remote);
};

// Serves one connection until it fails, goes idle, reaches its request limit or the server stops.
// Returning is how it asks for the close, which its caller does.
void HttpServer::Impl::Serve(int fd, const std::string& remote) {
    int yes = 1;
    // Small responses are sent at once instead of being held back to be joined with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    SocketStream stream(fd);
    const std::vector<std::string> origins = SplitOrigins(settings.allowedOrigins);
    stream.WriteTimeoutMs(settings.writeTimeoutMs);
    // This is a ceiling for growth, not memory taken up front. It exceeds the header and body
    // limits together, so that the parser's own limits trip first and yield 431 or 413: a body
    // limit of 1,048,576 gives 1,130,496.
    beast::flat_buffer buffer(kHeaderLimit + std::size_t(settings.maxBodyBytes) + std::size_t(64) * 1024);

    std::string allowOrigin; // the request's Origin when allowed_origins names it
    auto answer = [&](unsigned version, int status, const std::string& body, bool keepAlive,
                      const ApiResponse* extra) {
        http::response<http::string_body> res{static_cast<http::status>(status), version};
        res.set(http::field::content_type, "application/json");
        // Sent even when the origin is not allowed, because the headers depend on it and a cache
        // must not reuse one origin's answer for another.
        if (!origins.empty()) res.set(http::field::vary, "Origin");
        if (!allowOrigin.empty()) res.set(http::field::access_control_allow_origin, allowOrigin);
        if (extra && extra->retryAfterSeconds > 0)
            res.set(http::field::retry_after, std::to_string(extra->retryAfterSeconds));
        if (extra && !extra->allow.empty()) res.set(http::field::allow, extra->allow);
        res.keep_alive(keepAlive);
        res.body() = body;
        // Sets Content-Length from the body, so it must come after the body is assigned; a client
        // on a kept connection needs it to find the end.
        res.prepare_payload();
        beast::error_code ec;
        http::write(stream, res, ec);
        return !ec;
    };

    for (int served = 0; served < settings.keepAliveMaxRequests && !stopping; ++served) {
        // Between requests: wait for the next one's first byte, in slices, while the server runs.
        if (buffer.size() == 0) {
            // The first request must begin within the read timeout, later ones within the
            // keep-alive time. The sum is in microseconds: 15 s is 15 * 1000 * 1000 = 15,000,000.
            // Bytes already in the buffer skip this wait, since poll would not report them.
            const int64_t idleUntil =
                SteadyUs() +
                int64_t(served == 0 ? settings.readTimeoutMs : settings.keepAliveTimeoutS * 1000) * 1000;
            bool ready = false;
            while (!ready && !stopping && SteadyUs() < idleUntil) {
                pollfd p{fd, POLLIN, 0};
                // Also true when the peer has hung up; the read below then reports the end.
                ready = poll(&p, 1, kPollSliceMs) > 0;
            }
            if (!ready) return;
        }
        allowOrigin.clear(); // a request that cannot be read is no allowed page's
        // Taken after the first byte is there, so idle time counts neither against the read
        // deadline nor in the logged duration.
        const int64_t startUs = SteadyUs();
        stream.ReadDeadline(startUs + int64_t(settings.readTimeoutMs) * 1000);
        // A parser serves one message, so each request gets a new one; the buffer is kept, as it
        // may already hold the start of the next request.
        http::request_parser<http::string_body> parser;
        parser.header_limit(kHeaderLimit);
        parser.body_limit(std::uint64_t(settings.maxBodyBytes));
        beast::error_code ec;
        http::read_header(stream, buffer, parser, ec);
        if (!ec && !parser.is_done()) {
            // Clients that ask to be told before sending a body (curl does, past 1 KiB) are told.
            if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
                http::response<http::empty_body> goOn{http::status::continue_, parser.get().version()};
                http::write(stream, goOn, ec);
            }
            // Goes on with the same parser and deadline, so the time spent on the head is taken
            // from the body's.
            if (!ec) http::read(stream, buffer, parser, ec);
        }
        if (ec) {
            // The peer closed between requests, which is the normal end of a kept connection:
            // nothing to answer or log.
            if (ec == net::error::eof || ec == http::error::end_of_stream) return;
            int status = 400;
            const char* what = "bad request";
            if (ec == http::error::header_limit) status = 431, what = "request header is too large";
            if (ec == http::error::body_limit) status = 413, what = "request body is too large";
            if (ec == beast::error::timeout) status = 408, what = "request took too long";
            if (ec == http::error::partial_message && status == 400) return; // the client went away
            const std::string body = ErrorBody(what);
            // The method and target can be read only once the head is complete; before that they
            // are logged as empty.
            const std::string method =
                parser.is_header_done() ? std::string(parser.get().method_string()) : "";
            const std::string target = parser.is_header_done() ? std::string(parser.get().target()) : "";
            LogRequest(method, target, status, remote, startUs, body);
            // Past a bad request the stream's framing is lost: answer, then close.
            answer(11, status, body, false, nullptr);
            return;
        }

        http::request<http::string_body> req = parser.release();
        if (!origins.empty()) {
            const std::string_view origin(req[http::field::origin].data(), req[http::field::origin].size());
            for (const std::string& o : origins)
                if (o == origin) allowOrigin = o;
        }
        // A browser asks before it sends a token or a JSON body from another page: an allowed page is
        // told which methods and headers it may use; any other gets no CORS headers, so it may not.
        if (req.method() == http::verb::options && !allowOrigin.empty() &&
            !req[http::field::access_control_request_method].empty()) {
            // Answered here, without reaching Api::Handle.
            http::response<http::empty_body> res{http::status::no_content, req.version()};
            res.set(http::field::vary, "Origin");
            res.set(http::field::access_control_allow_origin, allowOrigin);
            res.set(http::field::access_control_allow_methods, "GET, POST");
            res.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
            // In seconds: the browser may reuse this answer for ten minutes before asking again.
            res.set(http::field::access_control_max_age, "600");
            const bool keepAlive =
                req.keep_alive() && !stopping && served + 1 < settings.keepAliveMaxRequests;
            res.keep_alive(keepAlive);
            res.prepare_payload();
            LogRequest("OPTIONS", std::string(req.target().substr(0, req.target().find('?'))), 204, remote,
                       startUs, "");
            http::write(stream, res, ec);
            if (ec || !keepAlive) return;
            // The loop's step still runs, so a preflight counts towards keepAliveMaxRequests like
            // any other request.
            continue;
        }
        ApiRequest a;
        a.method = std::string(req.method_string());
        // A view into req, which must stay alive until the logging below; moving the body out
        // leaves the target intact.
        const std::string_view target(req.target().data(), req.target().size());
        const std::size_t question = target.find('?');
        ApiResponse out;
        // The target is split at '?' before decoding, so "%3F" in a path becomes a plain '?' there
        // and does not start a query. Without a '?', substr takes the whole target.
        if (!PercentDecode(target.substr(0, question), false, a.path)) {
            out = {400, ErrorBody("the path has a bad %-escape"), 0, {}};
        } else {
            if (question != std::string_view::npos) a.query = std::string(target.substr(question + 1));
            a.authorization = std::string(req[http::field::authorization]);
            a.body = std::move(req.body());
            a.remote = remote;
            out = api.Handle(std::move(a));
        }
        // Known before answering, so that the response can announce the close. With a limit of
        // 100, the last request has served == 99, and 99 + 1 < 100 is false.
        const bool keepAlive = req.keep_alive() && !stopping && served + 1 < settings.keepAliveMaxRequests;
        // The query is left out of the line, and the time covers reading and handling but not
        // sending the answer.
        LogRequest(std::string(req.method_string()), std::string(target.substr(0, question)), out.status,
                   remote, startUs, out.body);
        if (!answer(req.version(), out.status, out.body, keepAlive, &out) || !keepAlive) return;
    }
}

HttpServer::HttpServer(Api& api, const HttpSettings& settings) : _impl(new Impl{api, settings}) {}

// Run must have returned by now, since its accept loop uses this descriptor.
HttpServer::~HttpServer() {
    if (_impl->listenFd >= 0) close(_impl->listenFd);
}

// Returns the port in use, or -1. The error text is filled in before anything is tried and stays
// set on success, so callers must go by the return value.
int HttpServer::Bind(const std::string& host, int port, std::string& error) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error += ": " + std::string(gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    std::string why = "no address";
    // Tries the resolved addresses in order and keeps the first that listens; why holds the last
    // bind or listen failure.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        // Lets a restarted server bind while connections of the previous run linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, _impl->settings.listenBacklog) != 0) {
            // errno is read before close, which may overwrite it.
            why = std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error += ": " + why;
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    // Asks the kernel for the port, because binding to port 0 lets it choose one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    _impl->listenFd = fd;
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

// Needs a successful Bind first, then blocks its caller until Stop is called from elsewhere and
// the accepted connections are finished.
void HttpServer::Run() {
    Impl& s = *_impl;
    BoundedPool pool(s.settings.threads, s.settings.maxConnections);
    int64_t lastAcceptErrorUs = 0;
    while (!s.stopping) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        const int fd = accept4(s.listenFd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0) {
            // Stop makes accept4 fail on purpose, so the flag is tested before errno is treated as
            // a fault.
            if (s.stopping) break;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory: give the connections a moment, and say so once a second.
            const int64_t now = SteadyUs();
            if (now - lastAcceptErrorUs > 1'000'000) {
                ServerLog::Error(std::string("accept: ") + std::strerror(errno));
                lastAcceptErrorUs = now;
            }
            // The connection that could not be accepted stays pending, so without a pause the loop
            // would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        const std::string remote = PeerAddress(peer);
        // The descriptor and address are copied because the loop's variables are gone when the job
        // runs; s outlives the pool, which is joined before Run returns.
        pool.Enqueue([&s, fd, remote] {
            s.Serve(fd, remote);
            // Closing here covers every return path in Serve.
            close(fd);
        });
    }
    // Idle connections notice stopping within a poll slice, and queued ones leave Serve before
    // reading anything, so this waits mainly for requests in progress.
    pool.Shutdown();
}

void HttpServer::Stop() {
    // Set before the shutdown below, so that the accept loop finds it true when it wakes.
    _impl->stopping = true;
    // Wakes the accept loop; closing is left to the destructor, after Run has returned.
    if (_impl->listenFd >= 0) shutdown(_impl->listenFd, SHUT_RDWR);
}

} // namespace srv
