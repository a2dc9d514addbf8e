#include "server/PgPool.h"

#include "platform/engine/Log.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace srv {

namespace {

// libpq's own quoting of a keyword value: single quotes, with backslash and quote escaped.
std::string Quote(const char* value) {
    std::string out = "'";
    for (const char* c = value; *c; ++c) {
        if (*c == '\\' || *c == '\'') out += '\\';
        out += *c;
    }
    return out + "'";
}

// A library's message on one line, without its trailing newline.
std::string OneLine(const char* message) {
    std::string line = message;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    for (char& c : line)
        if (c == '\n') c = ' ';
    return line;
}

// An idle session is sent nothing unless the database is ending it (the termination notice, then the
// end of the stream), so anything to read, or a hang-up, means the connection is gone.
bool IdleConnectionClosed(const pqxx::connection& conn) {
    const int fd = conn.sock();
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char first;
    const ssize_t n = recv(fd, &first, 1, MSG_PEEK | MSG_DONTWAIT);
    return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

} // namespace

PgConnInfo PreparePgConnInfo(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        // libpq's message quotes pieces of the string, which may be a password's.
        PQfreemem(error);
        throw StoreError("postgres store: the connection string does not parse: expected keyword=value "
                         "pairs (host=... dbname=...) or a postgresql:// URI");
    }
    // Rebuilt as keyword=value pairs (a URI becomes the same), so the store can add its defaults.
    PgConnInfo info;
    bool hasTimeout = false, hasName = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string key = o->keyword;
        info.conninfo += key + "=" + Quote(o->val) + " ";
        hasTimeout = hasTimeout || key == "connect_timeout";
        hasName = hasName || key == "application_name" || key == "fallback_application_name";
        if (key == "host" || key == "hostaddr" || key == "port" || key == "dbname" || key == "user")
            info.description += (info.description.empty() ? "" : " ") + key + "=" + o->val;
    }
    PQconninfoFree(options);
    if (!hasTimeout) info.conninfo += "connect_timeout=10 ";
    if (!hasName) info.conninfo += "fallback_application_name=quillaby-server ";
    if (info.description.empty()) info.description = "libpq defaults";
    return info;
}

PgPool::PgPool(const std::string& conninfo, Setup setup, std::size_t maxConnections)
    : info_(PreparePgConnInfo(conninfo)), setup_(std::move(setup)),
      max_(maxConnections ? maxConnections : 1) {
    {
        std::lock_guard lock(mutex_);
        ++open_;
    }
    Release(Connect());
}

PgPool::~PgPool() = default;

std::size_t PgPool::OpenConnections() {
    std::lock_guard lock(mutex_);
    return open_;
}

PgPool::Pooled PgPool::Connect() {
    Pooled pooled;
    {
        std::lock_guard lock(mutex_);
        pooled.epoch = epoch_;
    }
    try {
        pooled.conn = std::make_unique<pqxx::connection>(info_.conninfo);
        if (setup_) setup_(*pooled.conn);
    } catch (const std::exception& error) {
        Discard(std::move(pooled), false, error);
        if (dynamic_cast<const StoreError*>(&error)) throw;
        throw StoreError("postgres store (" + info_.description +
                         "): cannot connect: " + OneLine(error.what()));
    }
    return pooled;
}

PgPool::Pooled PgPool::Acquire() {
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!idle_.empty()) {
                Pooled pooled = std::move(idle_.back());
                idle_.pop_back();
                if (pooled.epoch != epoch_) { // made before a loss: most likely gone with it
                    --open_;
                    continue;
                }
                lock.unlock();
                // A restart or a terminated session shows here, before any work is sent on it.
                if (pooled.conn->is_open() && !IdleConnectionClosed(*pooled.conn)) return pooled;
                Discard(std::move(pooled), true, pqxx::broken_connection("the database closed it"));
                lock.lock();
            }
            if (open_ < max_) break;
            freed_.wait(lock);
        }
        ++open_;
    }
    return Connect();
}

void PgPool::Release(Pooled pooled) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(pooled));
    }
    freed_.notify_one();
}

void PgPool::Discard(Pooled pooled, bool lost, const std::exception& error) {
    bool log = false;
    {
        std::lock_guard lock(mutex_);
        --open_;
        if (lost && pooled.epoch == epoch_) {
            ++epoch_;
            log = true;
        }
    }
    freed_.notify_one();
    if (log)
        eng::Log::Warning("postgres store (" + info_.description + "): connection lost (" +
                          OneLine(error.what()) + "); reconnecting");
    pooled.conn.reset();
}

void PgPool::Fail(const char* what, const std::exception& error) const {
    throw StoreError("postgres store (" + info_.description + "): " + what +
                     " failed: " + OneLine(error.what()));
}

} // namespace srv
