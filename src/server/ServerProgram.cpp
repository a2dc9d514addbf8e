/*
 * Parses the command line and then does one job: replays recordings, runs operator commands on the
 * store, or serves HTTP until a signal. Arguments, log file, listen address and settings are
 * checked before the store is opened, so bad input ends with no store touched. Serving builds the
 * boards, the verifier, its queue and the API on top of one store, and each of these is handed
 * references to the ones before it. Two helper threads, one for signals and one for operator
 * actions, share a stop flag with the main thread, which joins both before it returns.
 */
#include "server/ServerProgram.h"

#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/PlayerName.h"
#include "server/ReplayRunVerifier.h"
#include "server/ServerLog.h"
#include "server/Week.h"

#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <unistd.h>
#include <thread>

namespace srv {
namespace {

constexpr int kExitDone = 0, kExitFailed = 1, kExitBadInput = 2;

// An empty variable counts as unset. Without XDG_DATA_HOME the folder is under HOME, and without
// HOME under the working directory.
std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/quillaby-server";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/quillaby-server";
}

// "HOST:PORT", "[V6]:PORT". False with `error` naming what was expected.
bool ParseListen(const std::string& text, std::string& host, int& port, std::string& error) {
    // Set before the checks, so every refusal below has its message; on success the text is still
    // there, and callers must go by the return value.
    error = "--listen " + text + ": expected HOST:PORT with a port from 0 to 65535";
    // The last colon splits off the port, since a V6 address has colons of its own: "[::1]:8017"
    // gives host "[::1]", stripped below to "::1", and port 8017.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    const std::string digits = text.substr(colon + 1);
    // At most five digits keeps stoi from overflowing. "70000" passes here and is refused by the
    // range check below.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(digits);
    return port <= 65535;
}

struct Options {
    std::string listen = "127.0.0.1:8017";
    std::string store;
    std::string dataDir;
    std::string logFile;
    std::string logLevel = "info";
    std::string config;
    std::string ban;
    std::string removeRun;
    bool stats = false;
    std::string verify;     // a recording to replay
    std::string gameConfig; // the config accepted runs are played with
    bool verifyWorker = false;
};

// This program's own file, for the verifying processes it starts.
std::string ProgramPath(const char* argv0) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : exe.string();
}

// The commands can be combined and run in this order, so --stats counts what a ban or removal in
// the same call has changed. The first that fails ends the call, and those after it are not run.
int Operate(Store& store, const Options& o) {
    if (!o.ban.empty()) {
        if (!store.BanPlayer(o.ban, NowMs())) {
            std::fprintf(stderr, "quillaby-server: --ban %s: no such player\n", o.ban.c_str());
            return kExitFailed;
        }
        std::printf("player %s banned\n", o.ban.c_str());
    }
    if (!o.removeRun.empty()) {
        auto removed = store.RemoveRun(o.removeRun, "removed by an operator", NowMs());
        if (!removed) {
            std::fprintf(stderr, "quillaby-server: --remove-run %s: no such run\n", o.removeRun.c_str());
            return kExitFailed;
        }
        std::printf("run %s removed\n", o.removeRun.c_str());
        for (const BoardChange& c : removed->changes) {
            // An entry means the player's next best run took the place; none means the player left
            // that board.
            if (c.entry) {
                std::printf("%s: player %s falls back to run %s, score %lld\n", c.board.c_str(),
                            c.playerId.c_str(), c.entry->runId.c_str(),
                            static_cast<long long>(c.entry->score));
            } else {
                std::printf("%s: player %s has no other run\n", c.board.c_str(), c.playerId.c_str());
            }
        }
    }
    if (o.stats) {
        const StoreStats s = store.Stats();
        nlohmann::json boards = nlohmann::json::object();
        // The JSON object sorts its keys, so the boards print in alphabetical order and not in the
        // order Stats lists them.
        for (const auto& [board, count] : s.boards) boards[board] = count;
        const nlohmann::json out = {{"store", store.Kind()},
                                    {"players", s.players},
                                    {"banned_players", s.bannedPlayers},
                                    {"runs", s.runs},
                                    {"ranked_runs", s.rankedRuns},
                                    {"pending_runs", s.pendingRuns},
                                    {"refused_runs", s.refusedRuns},
                                    {"boards", boards}};
        std::printf("%s\n", out.dump(2).c_str());
    }
    return kExitDone;
}

// Reads, once, the plays of runs ranked before the store kept them, so they are held like any since.
void KeepEarlierPlays(Store& store, const RunVerifier& verifier) {
    // Works in batches of 500 because each run comes with its recording. The loop ends because
    // KeepPlays takes the batch off the unread list, also where a play came out empty: 1200 runs
    // are read as 500, 500 and 200, and a fourth read finds none. Each batch is stored before the
    // next is read, so a start that is interrupted goes on from there.
    std::size_t kept = 0;
    for (;;) {
        const std::vector<RunRecord> runs = store.RunsWithPlayUnread(500);
        if (runs.empty()) break;
        std::vector<std::pair<std::string, std::string>> plays;
        plays.reserve(runs.size());
        for (const RunRecord& run : runs) plays.emplace_back(run.runId, verifier.Play(run));
        store.KeepPlays(plays);
        kept += runs.size();
    }
    if (kept > 0)
        ServerLog::Info("plays read of " + std::to_string(kept) + " runs ranked before plays were kept");
}

int Serve(Store& store, const ServerConfig& config, const std::string& host, int port,
          const std::string& program, const std::string& gameConfig) {
    // SIGTERM and SIGINT are taken by one thread with sigwait, never by a handler in the middle of a
    // request: every thread started from here inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    if (!UnicodeNamesAvailable())
        ServerLog::Warning("no C.UTF-8 locale: player names are limited to ASCII letters and digits");

    // The action log's position first, then the boards: an action stored in between is applied twice
    // (harmless), never missed.
    const int64_t actionSeq = store.LastActionSeq();
    Leaderboards boards(store, size_t(config.boards.cachedPastWeeks));
    const int64_t loadStart = SteadyMs();
    boards.Load("all");
    boards.Load(WeekBoardKey(NowMs()));
    ServerLog::Info("boards loaded: " + std::to_string(boards.Size("all")) + " players on all, in " +
                    std::to_string(SteadyMs() - loadStart) + " ms");

    // The run verifier: the recordings are replayed, off the request path on the worker queue, unless
    // the config ranks every run as sent. The queue also settles the runs an earlier process left
    // pending in the store.
    AcceptingVerifier accepting;
    ReplayRunVerifier replaying(program, gameConfig);
    RunVerifier& verifier = config.verify.replay ? static_cast<RunVerifier&>(replaying) : accepting;
    if (config.verify.replay) {
        ServerLog::Info("runs are verified by replaying them over " + gameConfig);
        KeepEarlierPlays(store, verifier);
    }
    auto queue = std::make_unique<VerifyQueue>(store, boards, verifier, size_t(config.verify.queueLength),
                                               config.verify.workers);
    Api api(store, boards, verifier, queue.get(), config, [] { return NowMs(); });
    api.StartFollowingAt(actionSeq);

    HttpServer http(api, config.http);
    std::string error;
    // Binding comes before the two threads start, because returning with a thread that is not
    // joined would terminate the program. The bound port is also the one to log when port 0 asked
    // for any free one.
    const int bound = http.Bind(host, port, error);
    if (bound < 0) {
        ServerLog::Error(error);
        return kExitFailed;
    }

    // Shared by the signal thread, the follower and the main thread. It is set before http.Stop(),
    // so when Run returns because of a signal the check after it already reads true.
    std::atomic<bool> stopping{false};
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal == SIGTERM || signal == SIGINT) {
            ServerLog::Info(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
            stopping = true;
            http.Stop();
        }
    });
    // Bans and removed runs that operators store from other processes reach the boards within a quarter
    // of a second.
    std::thread follower([&] {
        while (!stopping) {
            // The quarter second is slept in five steps of 50 ms, so that a stop does not wait for
            // the whole pause.
            for (int i = 0; i < 5 && !stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // An exception that left the thread would end the process. Logged here, it costs one
            // round, and the next one tries again.
            try {
                api.FollowOperatorActions();
            } catch (const std::exception& e) {
                ServerLog::Error(std::string("operator actions: ") + e.what());
            }
        }
    });

    ServerLog::Info("listening on " + host + ":" + std::to_string(bound) + " with the " + store.Kind() +
                    " store");
    http.Run();
    if (!stopping) {
        // The listener failed by itself: the signal thread's SIGTERM comes from here, so it can be joined.
        stopping = true;
        kill(getpid(), SIGTERM);
    }
    // The follower uses the API and the signal thread uses the HTTP server, both locals of this
    // function, so both threads must be over before these are destroyed.
    signals.join();
    follower.join();
    queue->Stop();
    ServerLog::Info("stopped");
    return kExitDone;
}

} // namespace

// The two replay modes return before the log, listen address and store options are looked at.
// Everything after them is checked even for operator commands, so --stats with a malformed
// --listen still exits with 2.
int RunServerProgram(int argc, char** argv) {
    Options o;
    CLI::App app{"quillaby-server: the Quillaby leaderboard service"};
    app.set_version_flag("--version", std::string("quillaby-server ") + QUILLABY_VERSION);
    app.add_option("--listen", o.listen, "HOST:PORT to serve on (port 0: any free one)")
        ->capture_default_str();
    app.add_option("--store", o.store,
                   "sqlite:PATH or postgres:CONNINFO (default: sqlite in the data folder)");
    app.add_option("--data-dir", o.dataDir,
                   "folder of the SQLite store (default $XDG_DATA_HOME/quillaby-server)");
    app.add_option("--log-file", o.logFile, "also append the log to this file");
    app.add_option("--log-level", o.logLevel, "debug (a line per request), info, warning or error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}))
        ->capture_default_str();
    app.add_option("--config", o.config,
                   "server settings in TOML (default: the built-in ones, as config/server.toml)");
    app.add_option("--ban", o.ban, "ban PLAYER (their entries leave every board) and exit");
    app.add_option("--remove-run", o.removeRun,
                   "take RUN off the boards (its player falls back to their next best) and exit");
    app.add_flag("--stats", o.stats, "print players, runs and boards as JSON and exit");
    app.add_option("--verify", o.verify,
                   "replay the run recording FILE, print its score or why it is refused, exit");
    // Set before the option is added, since capture_default_str copies the value at that moment
    // into the help text.
    o.gameConfig = DefaultConfigDir();
    app.add_option("--game-config", o.gameConfig,
                   "the game's config folder that accepted runs are played with")
        ->capture_default_str();
    // The empty group name keeps the option out of the help.
    app.add_flag("--verify-worker", o.verifyWorker, "")->group(""); // the server's own verifying processes
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too; exit prints their text and returns
        // 0 for them, and a nonzero code for real errors.
        return app.exit(e) == 0 ? kExitDone : kExitBadInput;
    }

    if (o.verifyWorker) return RunVerifyWorker(o.gameConfig);
    if (!o.verify.empty()) return VerifyRecordingFile(o.verify, o.gameConfig);
    ServerLog::SetLevel(o.logLevel == "debug"     ? LogLevel::Debug
                        : o.logLevel == "warning" ? LogLevel::Warning
                        : o.logLevel == "error"   ? LogLevel::Error
                                                  : LogLevel::Info);
    std::string error;
    if (!o.logFile.empty() && !ServerLog::SetFile(o.logFile, error)) {
        std::fprintf(stderr, "quillaby-server: %s\n", error.c_str());
        return kExitBadInput;
    }
    std::string host;
    int port = 0;
    if (!ParseListen(o.listen, host, port, error)) {
        std::fprintf(stderr, "quillaby-server: %s\n", error.c_str());
        return kExitBadInput;
    }
    ServerConfig config;
    if (!o.config.empty()) {
        std::vector<std::string> errors;
        auto loaded = LoadServerConfig(o.config, errors);
        if (!loaded) {
            for (const std::string& e : errors) std::fprintf(stderr, "quillaby-server: %s\n", e.c_str());
            return kExitBadInput;
        }
        config = *loaded;
    }

    std::string url = o.store;
    if (url.empty()) {
        const std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
        std::error_code ec;
        // A folder that already exists is no error, so this runs on every start without --store.
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "quillaby-server: --data-dir %s: cannot make the folder: %s\n", dir.c_str(),
                         ec.message().c_str());
            return kExitBadInput;
        }
        url = "sqlite:" + dir + "/leaderboard.db";
    } else if (!(url.starts_with("sqlite:") && url.size() > 7) && !url.starts_with("postgres:")) {
        // "sqlite:" is 7 characters long, so alone it ends up here for want of a path, while
        // "sqlite:a" is accepted.
        std::fprintf(stderr, "quillaby-server: --store %s: expected sqlite:PATH or postgres:CONNINFO\n",
                     url.c_str());
        return kExitBadInput;
    }
    try {
        std::unique_ptr<Store> store = OpenStore(url);
        // Any one operator option keeps the server from starting. The settings file has been
        // checked by now, but Operate does not use it.
        if (!o.ban.empty() || !o.removeRun.empty() || o.stats) return Operate(*store, o);
        return Serve(*store, config, host, port, ProgramPath(argv[0]), o.gameConfig);
    } catch (const std::exception& e) {
        ServerLog::Error(e.what());
        return kExitFailed;
    }
}

} // namespace srv
