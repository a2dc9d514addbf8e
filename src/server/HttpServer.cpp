#include "server/HttpServer.h"

#include "server/ServerLog.h"

#include <httplib.h>

#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <thread>

namespace srv {
namespace {

// httplib's pool with a bound: enqueue (called by the accept loop) waits while `cap` connections are
// being served or waiting.
class BoundedPool final : public httplib::TaskQueue {
  public:
    BoundedPool(int threads, int cap) : _cap(size_t(cap)) {
        for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Work(); });
    }
    ~BoundedPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::unique_lock hold(_lock);
        _roomFree.wait(hold, [&] { return _stopping || _jobs.size() + _busy < _cap; });
        _jobs.push_back(std::move(fn));
        _work.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard hold(_lock);
            _stopping = true;
        }
        _work.notify_all();
        _roomFree.notify_all();
        for (std::thread& t : _threads)
            if (t.joinable()) t.join();
        _threads.clear();
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock hold(_lock);
                _work.wait(hold, [&] { return _stopping || !_jobs.empty(); });
                // Connections already accepted are served even while stopping.
                if (_jobs.empty()) return;
                fn = std::move(_jobs.front());
                _jobs.pop_front();
                ++_busy;
            }
            fn();
            {
                std::lock_guard hold(_lock);
                --_busy;
            }
            _roomFree.notify_one();
        }
    }

    size_t _cap;
    std::mutex _lock;
    std::condition_variable _work, _roomFree;
    std::deque<std::function<void()>> _jobs;
    size_t _busy = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

const char* StatusWord(int status) {
    switch (status) {
    case 400: return "bad request";
    case 404: return "no such route";
    case 405: return "method not allowed";
    case 408: return "request took too long";
    case 413: return "request body is too large";
    case 414: return "request target is too long";
    case 431: return "request header is too large";
    case 501: return "method not supported";
    default: return status >= 500 ? "server error" : "request refused";
    }
}

} // namespace

struct HttpServer::Impl {
    Api& api;
    HttpSettings settings;
    httplib::Server server;
    int listenFd = -1;
};

HttpServer::HttpServer(Api& api, const HttpSettings& s) : _impl(new Impl{api, s, {}, -1}) {
    httplib::Server& svr = _impl->server;
    svr.new_task_queue = [s] { return new BoundedPool(s.threads, s.maxConnections); };
    svr.set_read_timeout(s.readTimeoutMs / 1000, time_t(s.readTimeoutMs % 1000) * 1000);
    svr.set_write_timeout(s.writeTimeoutMs / 1000, time_t(s.writeTimeoutMs % 1000) * 1000);
    svr.set_keep_alive_timeout(s.keepAliveTimeoutS);
    svr.set_keep_alive_max_count(size_t(s.keepAliveMaxRequests));
    svr.set_payload_max_length(size_t(s.maxBodyBytes));
    svr.set_tcp_nodelay(true);
    svr.set_socket_options([impl = _impl.get()](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        impl->listenFd = sock;
    });

    auto handle = [impl = _impl.get()](const httplib::Request& req, httplib::Response& res) {
        ApiRequest a;
        a.method = req.method;
        a.path = req.path;
        // The query from the target itself: the library also files a form-encoded body under params.
        const size_t question = req.target.find('?');
        if (question != std::string::npos) a.query = req.target.substr(question + 1);
        a.authorization = req.get_header_value("Authorization");
        a.body = req.body;
        a.remote = req.remote_addr;
        ApiResponse out = impl->api.Handle(a);
        res.status = out.status;
        if (out.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(out.retryAfterSeconds));
        if (!out.allow.empty()) res.set_header("Allow", out.allow);
        res.set_content(out.body, "application/json");
    };
    for (const char* pattern : {".*"}) {
        svr.Get(pattern, handle);
        svr.Post(pattern, handle);
        svr.Patch(pattern, handle);
        svr.Put(pattern, handle);
        svr.Delete(pattern, handle);
        svr.Options(pattern, handle);
    }
    // The library's own refusals (a malformed request, a body over the cap) get the API's JSON form.
    const httplib::Server::HandlerWithResponse onError = [](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(ErrorBody(StatusWord(res.status)), "application/json");
        return httplib::Server::HandlerResponse::Handled;
    };
    svr.set_error_handler(onError);
    svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // A path may be 8 KiB of anything: the line keeps its start.
        const std::string path = req.path.size() > 200 ? req.path.substr(0, 200) + "..." : req.path;
        std::string line = req.method.substr(0, 16);
        line.append(" ")
            .append(path)
            .append(" ")
            .append(std::to_string(res.status))
            .append(" ")
            .append(req.remote_addr);
        if (res.status >= 500) {
            ServerLog::Error(line + " " + res.body);
        } else if (res.status >= 400) {
            ServerLog::Info(line + " " + res.body);
        } else {
            ServerLog::Debug(line);
        }
    });
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port, std::string& error) {
    httplib::Server& svr = _impl->server;
    const int bound =
        port == 0 ? svr.bind_to_any_port(host.c_str()) : (svr.bind_to_port(host.c_str(), port) ? port : -1);
    if (bound < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) +
                " (address in use or not this machine's)";
        return -1;
    }
    // The library listens with a short queue; a burst of short connections needs a longer one, and
    // listen() on a listening socket only changes its queue.
    if (_impl->listenFd >= 0) ::listen(_impl->listenFd, _impl->settings.listenBacklog);
    return bound;
}

void HttpServer::Run() { _impl->server.listen_after_bind(); }

void HttpServer::Stop() { _impl->server.stop(); }

} // namespace srv
