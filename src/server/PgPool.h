#pragma once
// A small pool of PostgreSQL connections shared by the server's worker threads. It grows on demand
// up to a cap, so it ends up as large as the number of threads that use the store at once.
//
// A connection the database closed (a restart, an administrator's kill) is dropped and replaced
// with one log line per loss, however many pooled connections went with it. An idle connection is
// checked before it is handed out, so work after a restart runs on a fresh one. Work that is safe to
// run twice (a read) is run again when its connection breaks under it; a write whose outcome is then
// unknown is reported as a StoreError, never retried blindly.
#include "server/Store.h"

#include <pqxx/pqxx>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace srv {

// The connection string for libpq, with what the store adds when the operator did not set it (a
// connect timeout, the program's name), and a description of it without any password for messages.
struct PgConnInfo {
    std::string conninfo;
    std::string description;
};
// Throws StoreError when libpq cannot parse `conninfo` (the message never repeats it).
PgConnInfo PreparePgConnInfo(const std::string& conninfo);

class PgPool {
  public:
    using Setup = std::function<void(pqxx::connection&)>;
    static constexpr std::size_t kDefaultMaxConnections = 32;

    // `setup` runs on every new connection (the store prepares its statements there). Connects once
    // at once, so a wrong connection string fails here.
    PgPool(const std::string& conninfo, Setup setup, std::size_t maxConnections = kDefaultMaxConnections);
    ~PgPool();
    PgPool(const PgPool&) = delete;
    PgPool& operator=(const PgPool&) = delete;

    const std::string& Description() const { return info_.description; }

    // Whether `work` may run again when its connection breaks under it: Safe when a second run
    // cannot repeat an effect (reads that hand nothing out before they finish).
    enum class Rerun { Safe, Never };
    // Runs `work` on a connection of its own and returns what it returns. Database errors come out
    // as StoreError naming `what`. Deadlocks and serialisation failures (rolled back by the
    // database) are run again.
    template <class F>
    auto Run(const char* what, Rerun rerun, F&& work) -> decltype(work(std::declval<pqxx::connection&>()));

    // Connections open now (in use or idle).
    std::size_t OpenConnections();

  private:
    struct Pooled {
        std::unique_ptr<pqxx::connection> conn;
        unsigned epoch = 0;
    };
    Pooled Acquire();
    void Release(Pooled pooled);
    // Closes a connection that is not trusted again; `lost` says the database went away (logged once
    // per loss).
    void Discard(Pooled pooled, bool lost, const std::exception& error);
    Pooled Connect();
    [[noreturn]] void Fail(const char* what, const std::exception& error) const;

    PgConnInfo info_;
    Setup setup_;
    std::size_t max_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Pooled> idle_;
    std::size_t open_ = 0;
    // Bumped at each loss that was logged: connections made before it are not trusted again.
    unsigned epoch_ = 0;
};

template <class F>
auto PgPool::Run(const char* what, Rerun rerun, F&& work)
    -> decltype(work(std::declval<pqxx::connection&>())) {
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        Pooled pooled = Acquire();
        try {
            if constexpr (std::is_void_v<decltype(work(*pooled.conn))>) {
                work(*pooled.conn);
                Release(std::move(pooled));
                return;
            } else {
                auto result = work(*pooled.conn);
                Release(std::move(pooled));
                return result;
            }
        } catch (const pqxx::broken_connection& error) {
            // A connection that died while idle was replaced in Acquire; this one died under the
            // work, so a write may or may not have been committed.
            Discard(std::move(pooled), true, error);
            if (rerun == Rerun::Never || attempt >= kAttempts) Fail(what, error);
        } catch (const pqxx::in_doubt_error& error) {
            Discard(std::move(pooled), true, error);
            Fail(what, error);
        } catch (const pqxx::transaction_rollback& error) {
            Release(std::move(pooled));
            if (attempt >= kAttempts) Fail(what, error);
        } catch (const pqxx::sql_error& error) {
            Release(std::move(pooled));
            Fail(what, error);
        } catch (const StoreError&) {
            Release(std::move(pooled));
            throw;
        } catch (const std::exception& error) {
            // The connection may be mid-way through an exchange with the database: not used again.
            Discard(std::move(pooled), false, error);
            Fail(what, error);
        }
    }
}

} // namespace srv
