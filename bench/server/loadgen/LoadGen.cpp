// quillaby-loadgen: seeds a leaderboard store with players and their best runs, then drives a running
// quillaby-server with a mix of submissions and board reads over kept-alive connections, and prints
// throughput and latency per route. Traffic goes only to 127.0.0.1, ::1 or a Unix socket; every run
// is bounded in time and in requests, and stops by itself.
//
//   quillaby-loadgen seed --store URL [--players N] [--seed S]
//   quillaby-loadgen store-submit --store URL [--players N] [--seed S] [--writers W] [--seconds T]
//   quillaby-loadgen run --target 127.0.0.1:PORT|[::1]:PORT|unix:PATH [--players N] [--seed S]
//                        [--writers W] [--readers R] [--seconds T] [--max-requests N]
//                        [--mix top=W,around=W,rank=W]
//
// Writers submit runs as seeded players; readers, at the same time on connections of their own, read
// top pages, "around" pages and ranks in the proportions of --mix. Each connection is one thread
// that waits for every answer before its next request, so latency is never hidden in a queue of the
// generator's.
//
// Seeding goes through the store's bulk import (one transaction per batch), not through HTTP: a
// million players at the server's create-player route would take longer than the measurement. The
// players are derived from --seed, so "run" knows their ids and tokens without a list: run with the
// same --players and --seed as the seeding.
//
// store-submit submits runs straight to a seeded store from W threads, without a server: what the
// store alone sustains, to tell the database's share of a submission from the server's.
#include "server/Store.h"
#include "server/Week.h"

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bounds that Parse puts on the numeric options, so a mistyped value is refused before anything
// starts. kMaxSeconds is repeated as plain 600 in the message for --seconds, so change both
// together.
constexpr int64_t kMaxPlayers = 100'000'000;
constexpr double kMaxSeconds = 600;
constexpr int64_t kMaxRequests = 100'000'000;
// Applied to --writers and --readers separately, so a run can have up to 2048 threads, each with
// its own connection.
constexpr int kMaxConnections = 1024;

// A one-to-one mixing of 64-bit values: different inputs never give the same output. The
// arithmetic is meant to wrap around, which is defined for unsigned types. Changing any step
// changes every derived id and token, so an already seeded store would no longer match a later
// run.
uint64_t SplitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::string Hex64(uint64_t v) {
    // Sixteen digits and the terminating zero. The padding to full width keeps ids and tokens at a
    // fixed length even when the value has leading zeros.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
    return out;
}

// Player i of a seed: a 32-digit id and a 64-digit token, as the server makes them.
std::string PlayerId(uint64_t seed, int64_t i) {
    // The player number is shifted clear of the low byte, so within one seed each player has an
    // input of its own. With seed 1, player 0 starts from 5 and player 1 from 5 + 256 = 261. The
    // first half of the id is the mixed value, the second half that value mixed again.
    const uint64_t a = SplitMix(seed * 4 + 1 + (uint64_t(i) << 8));
    return Hex64(a) + Hex64(SplitMix(a));
}
std::string PlayerToken(uint64_t seed, int64_t i) {
    // Starts from seed * 4 + 3 where PlayerId uses + 1, so a token's chain never starts from the
    // same input as an id: for seed 1 and player 0 it is 7 against 5.
    uint64_t a = SplitMix(seed * 4 + 3 + (uint64_t(i) << 8));
    std::string token;
    // Each round mixes the previous value again and appends its 16 digits, which gives 64 after
    // four rounds.
    for (int k = 0; k < 4; ++k) token += Hex64(a = SplitMix(a));
    return token;
}

// Seed hands the store this digest in place of the token, while the writers of RunLoad send the
// token itself as their bearer credential. Both sides start from PlayerToken, so they have to stay
// in step.
std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first, so 0xaf becomes "af"; the 32 bytes of SHA-256 give 64
        // lowercase digits.
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

// Wall-clock time, for run times and for making run ids differ between invocations. Elapsed times
// use the steady Clock instead, which does not jump when the system time is set.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Scores as a game's tend to be: most runs short, a long tail of good ones, many equal scores.
int64_t SeedScore(std::mt19937_64& random) {
    // An exponential distribution with a mean of 400: about half the scores fall below 277, and
    // cutting to whole numbers makes many of them equal. The object keeps nothing between draws,
    // so making it anew on each call does not disturb the sequence.
    std::exponential_distribution<double> tail(1.0 / 400.0);
    return std::min<int64_t>(static_cast<int64_t>(tail(random)), 2'000'000'000);
}

// --- the command line

struct Options {
    std::string command;
    std::string store;
    std::string target;
    // The defaults of players and seed are shared by all three commands, so a seeding and a run
    // that both leave them out agree on who the players are.
    int64_t players = 1'000'000;
    uint64_t seed = 1;
    int writers = 16;
    int readers = 16;
    double seconds = 20;
    int64_t maxRequests = 10'000'000;
    // Weights, not percentages: only their proportions matter. The keys must be the names in
    // kRouteNames, by which RunLoad looks them up.
    std::map<std::string, int> mix{{"top", 20}, {"around", 40}, {"rank", 40}};
};

// Does not return, and callers rely on it: after a check that calls Usage, the code goes on as if
// the value were valid. Exit status 2 marks a bad command line, against 1 for a failure during the
// work.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "quillaby-loadgen: " << problem << "\n"
              << "usage: quillaby-loadgen seed --store URL [--players N] [--seed S]\n"
              << "       quillaby-loadgen store-submit --store URL [--players N] [--seed S] [--writers W] "
                 "[--seconds T]\n"
              << "       quillaby-loadgen run --target 127.0.0.1:PORT|[::1]:PORT|unix:PATH [--players N] "
                 "[--seed S]\n"
              << "                            [--writers W] [--readers R] [--seconds T] [--max-requests N]\n"
              << "                            [--mix top=W,around=W,rank=W]\n";
    std::exit(2);
}

int64_t IntArg(const std::string& flag, const std::string& value, int64_t low, int64_t high) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    // The test on *end refuses trailing text such as "12x", and the empty string needs its own
    // test because strtoll stops at its end without complaint.
    if (value.empty() || *end || errno || v < low || v > high)
        Usage(flag + " '" + value + "': expected a whole number from " + std::to_string(low) + " to " +
              std::to_string(high));
    return v;
}

Options Parse(int argc, char** argv) {
    Options o;
    if (argc < 2) Usage("no command");
    o.command = argv[1];
    if (o.command != "seed" && o.command != "run" && o.command != "store-submit")
        Usage("unknown command '" + o.command + "'");
    // Every option takes a value, so the loop consumes two arguments at a time. Options are
    // accepted with any command, also where that command does not use them, and a repeated option
    // overrides the earlier one.
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) Usage(flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--store")
            o.store = value;
        else if (flag == "--target")
            o.target = value;
        else if (flag == "--players")
            o.players = IntArg(flag, value, 1, kMaxPlayers);
        else if (flag == "--seed")
            o.seed = IntArg(flag, value, 0, INT64_MAX);
        else if (flag == "--writers")
            o.writers = static_cast<int>(IntArg(flag, value, 0, kMaxConnections));
        else if (flag == "--readers")
            o.readers = static_cast<int>(IntArg(flag, value, 0, kMaxConnections));
        else if (flag == "--max-requests")
            o.maxRequests = IntArg(flag, value, 1, kMaxRequests);
        else if (flag == "--seconds") {
            char* end = nullptr;
            o.seconds = std::strtod(value.c_str(), &end);
            // Written as a negated range so that "nan" is refused too: each comparison with it is
            // false, which makes the whole condition true. "inf" fails the upper bound.
            if (value.empty() || *end || !(o.seconds > 0 && o.seconds <= kMaxSeconds))
                Usage("--seconds '" + value + "': expected a number of seconds above 0 and at most 600");
        } else if (flag == "--mix") {
            // The given mix replaces the default entirely, so a route left out is not read at all:
            // "top=1,rank=3" reads one top page to three ranks on average and no "around" pages.
            o.mix.clear();
            size_t start = 0;
            while (start <= value.size()) {
                // Without a further comma the part runs to the end of the text, and start then
                // lands one past the size, which ends the loop. The loop condition includes start
                // == size so that an empty value or a trailing comma yields an empty part, which
                // is refused for lacking '='.
                const size_t comma = std::min(value.find(',', start), value.size());
                const std::string part = value.substr(start, comma - start);
                const size_t eq = part.find('=');
                const std::string route = part.substr(0, eq);
                if (eq == std::string::npos || (route != "top" && route != "around" && route != "rank"))
                    Usage("--mix '" + value + "': expected route=weight pairs of top, around, rank");
                o.mix[route] = static_cast<int>(IntArg("--mix " + route, part.substr(eq + 1), 0, 1000));
                start = comma + 1;
            }
            int total = 0;
            for (const auto& [route, weight] : o.mix) total += weight;
            // With a total of 0 the deck in RunLoad would be empty, and a reader drawing from it
            // would take a remainder by zero.
            if (total == 0) Usage("--mix '" + value + "': the weights add up to 0");
        } else
            Usage("unknown option " + flag);
    }
    if (o.command != "run" && o.store.empty()) Usage(o.command + " needs --store");
    if (o.command == "run" && o.target.empty()) Usage("run needs --target");
    if (o.command == "run" && o.writers + o.readers == 0) Usage("run needs --writers or --readers above 0");
    return o;
}

// --- seeding

int Seed(const Options& o) {
    std::unique_ptr<srv::Store> store;
    try {
        store = srv::OpenStore(o.store);
    } catch (const std::exception& e) {
        std::cerr << "quillaby-loadgen: " << e.what() << "\n";
        return 1;
    }
    const int64_t now = NowMs();
    // Seeded runs fall in the current week, so the week board is as full as the all-time one.
    const int64_t weekStart = srv::WeekStartMs(srv::IsoWeekOf(now));
    // One generator spans all batches, so the scores depend on the seed and the player's number
    // but not on the batch size. The run times also depend on the moment of seeding.
    std::mt19937_64 random(o.seed);
    constexpr int64_t kBatch = 20'000;
    const auto started = Clock::now();
    // Works in half-open ranges of at most kBatch players, which bounds the memory held at once.
    // 50,000 players make batches of 20,000, 20,000 and 10,000.
    for (int64_t first = 0; first < o.players; first += kBatch) {
        const int64_t last = std::min(o.players, first + kBatch);
        std::vector<srv::NewPlayer> players;
        std::vector<srv::RunRecord> runs;
        players.reserve(last - first);
        runs.reserve(last - first);
        for (int64_t i = first; i < last; ++i) {
            const std::string id = PlayerId(o.seed, i);
            players.push_back(
                {{id, "Player " + std::to_string(i), false, weekStart}, Sha256Hex(PlayerToken(o.seed, i))});
            // The span is at least 1 because a seeding in the very first millisecond of the week
            // would otherwise take a remainder by zero. Times fall from the start of the week up
            // to just before now.
            const int64_t at =
                weekStart + static_cast<int64_t>(random() % uint64_t(std::max<int64_t>(1, now - weekStart)));
            runs.push_back({"seed-" + std::to_string(o.seed) + "-" + std::to_string(i), id, SeedScore(random),
                            at, srv::RunStatus::Ranked, "", "seeded"});
        }
        try {
            // Players go in before their runs, since each run refers to its player by id.
            store->ImportPlayers(players);
            store->ImportRuns(runs);
        } catch (const std::exception& e) {
            std::cerr << "quillaby-loadgen: seeding players " << first << " to " << last - 1 << ": "
                      << e.what() << "\n";
            return 1;
        }
        // Reports every tenth full batch, that is every 200,000 players, and once more at the end
        // whatever the size of the last batch.
        if ((last / kBatch) % 10 == 0 || last == o.players)
            std::fprintf(stderr, "seeded %lld of %lld players\n", static_cast<long long>(last),
                         static_cast<long long>(o.players));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("seeded %lld players with one run each into %s in %.1f s (%.0f players/s)\n",
                static_cast<long long>(o.players), store->Kind().c_str(), seconds,
                double(o.players) / seconds);
    return 0;
}

// --- HTTP over one kept-alive connection

struct Target {
    int family = AF_INET;
    // Big enough for each address family used here; length holds the size of the one actually
    // stored, which connect needs.
    sockaddr_storage address{};
    socklen_t length = 0;
    std::string host; // for the Host header
};

// Only loopback addresses and Unix sockets: the generator must never load another machine.
std::optional<Target> ParseTarget(const std::string& text, std::string& error) {
    Target t;
    if (text.starts_with("unix:")) {
        const std::string path = text.substr(5);
        sockaddr_un un{};
        // The path must leave room for its terminating zero in sun_path, which the copy below
        // includes by taking size + 1 bytes.
        if (path.empty() || path.size() >= sizeof un.sun_path) {
            error = "unix:PATH needs a path of 1 to " + std::to_string(sizeof un.sun_path - 1) + " bytes";
            return std::nullopt;
        }
        un.sun_family = AF_UNIX;
        std::memcpy(un.sun_path, path.c_str(), path.size() + 1);
        std::memcpy(&t.address, &un, sizeof un);
        t.length = sizeof un;
        t.family = AF_UNIX;
        // An HTTP/1.1 request must carry a Host header, and a socket path is no host name, so a
        // fixed name stands in for it.
        t.host = "localhost";
        return t;
    }
    std::string host, port;
    if (text.starts_with("[")) {
        const size_t close = text.find("]:");
        if (close == std::string::npos) {
            error = "expected [::1]:PORT";
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // Splits at the last colon, so the port is whatever follows it.
        const size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            error = "expected HOST:PORT";
            return std::nullopt;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end || p < 1 || p > 65535) {
        error = "port '" + port + "': expected 1 to 65535";
        return std::nullopt;
    }
    // The host is compared as text and never looked up, so even "localhost" is refused and no name
    // can lead to another machine. The address itself comes from the loopback constant, not from
    // the text.
    if (host == "127.0.0.1") {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(uint16_t(p));
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::memcpy(&t.address, &in, sizeof in);
        t.length = sizeof in;
        t.family = AF_INET;
        t.host = "127.0.0.1:" + port;
        return t;
    }
    if (host == "::1") {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(uint16_t(p));
        in6.sin6_addr = in6addr_loopback;
        std::memcpy(&t.address, &in6, sizeof in6);
        t.length = sizeof in6;
        t.family = AF_INET6;
        t.host = "[::1]:" + port;
        return t;
    }
    error = "loads only 127.0.0.1, ::1 or a Unix socket, not '" + host + "'";
    return std::nullopt;
}

// One connection for one thread, without locking: each worker makes its own. It keeps a reference
// to the target, which must outlive it; RunLoad joins its workers before the target goes out of
// scope. The socket is opened on the first Exchange and reopened by a later one after a close.
class Connection {
  public:
    explicit Connection(const Target& target) : target_(target) {}
    ~Connection() { Close(); }

    // Sends one request and reads its response; false (with `error`) when the connection failed.
    bool Exchange(const std::string& request, int& status, std::string& body, std::string& error) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Tells a stale connection from a failing server. If a reused socket fails, it is
            // closed and the second attempt opens a fresh one and sends the same request again,
            // with the same run id for a submission; if a fresh one fails, the error is final. The
            // caller's latency covers both attempts.
            const bool fresh = fd_ < 0;
            if (fresh && !Open(error)) return false;
            if (Send(request) && Receive(status, body, error)) return true;
            Close();
            // A kept-alive connection the server closed meanwhile is opened again once.
            if (fresh) {
                if (error.empty()) error = "the server closed the connection";
                return false;
            }
        }
        return false;
    }

  private:
    bool Open(std::string& error) {
        fd_ = socket(target_.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        timeval timeout{10, 0}; // a server that stops answering fails the request, not the run
        // The limit applies to each wait for data, not to the whole response: a server that keeps
        // sending a little at a time can take longer.
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&target_.address), target_.length) != 0) {
            error = std::string("connect: ") + std::strerror(errno);
            Close();
            return false;
        }
        if (target_.family != AF_UNIX) {
            int one = 1;
            // Turns off Nagle's algorithm, which could hold back a small piece of a request until
            // earlier data is acknowledged and so add a delay that is not the server's.
            setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        // Bytes left from a previous connection would otherwise be read as the start of the next
        // response.
        buffer_.clear();
        return true;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        // Marks the connection as closed, which makes the next Exchange open a new one and a
        // second Close harmless.
        fd_ = -1;
    }
    bool Send(const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
            // closed connection into an error return, where SIGPIPE would end the whole program.
            const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }
    bool Fill(std::string& error) {
        char chunk[16384];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        // 0 means the server closed its side in an orderly way; a negative result covers real
        // errors and the timeout set in Open.
        if (n <= 0) {
            error =
                n == 0 ? "the server closed the connection" : std::string("recv: ") + std::strerror(errno);
            return false;
        }
        buffer_.append(chunk, size_t(n));
        return true;
    }
    // Reads exactly one response: headers up to the blank line, then as many body bytes as
    // Content-Length says, or none without that header. Bytes beyond it stay in buffer_ for the
    // next call, so the connection remains in step.
    bool Receive(int& status, std::string& body, std::string& error) {
        error.clear();
        size_t headerEnd;
        while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!Fill(error)) return false;
        const std::string head = buffer_.substr(0, headerEnd);
        // "HTTP/1.1 " is 9 characters and the status code 3 more, so 12 is the least that makes
        // reading the number at offset 9 meaningful.
        if (head.size() < 12 || !head.starts_with("HTTP/1.1 ")) {
            error = "not an HTTP/1.1 response";
            return false;
        }
        status = std::atoi(head.c_str() + 9);
        // Header names are case-insensitive, so the search runs on a lowercase copy.
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        // The leading line break makes the name match only at the start of a header line. It
        // counts in the 17 characters skipped to reach the number: 2 for the break and 15 for
        // "content-length:".
        const size_t lengthAt = lower.find("\r\ncontent-length:");
        const size_t length =
            lengthAt == std::string::npos ? 0 : std::strtoull(lower.c_str() + lengthAt + 17, nullptr, 10);
        const bool closes = lower.find("\r\nconnection: close") != std::string::npos;
        while (buffer_.size() < headerEnd + 4 + length)
            if (!Fill(error)) return false;
        body = buffer_.substr(headerEnd + 4, length);
        buffer_.erase(0, headerEnd + 4 + length);
        // Closing now lets the next Exchange start on a fresh socket at once, instead of failing
        // on this one first.
        if (closes) Close();
        return true;
    }

    const Target& target_;
    int fd_ = -1;
    std::string buffer_;
};

// --- the measured run

enum Route { Submit, Top, Around, Rank, kRoutes };
// In the order of Route, whose values index this table and the arrays of Tally. Submit must stay
// first, as the read routes are walked from Top up to kRoutes.
const char* const kRouteNames[kRoutes] = {"submit", "top", "around", "rank"};

// What one worker measured: latencies of answered requests by route, and failures counted by route
// and by kind. Failed requests add no latency, so a quick refusal cannot improve the percentiles.
struct Tally {
    std::vector<uint32_t> micros[kRoutes];
    int64_t errors[kRoutes] = {};
    std::map<std::string, int64_t> errorKinds;
};

double Percentile(std::vector<uint32_t>& v, double p) {
    if (v.empty()) return 0;
    // Picks an element by rank without interpolating. Of 10 values, 0.50 gives index 5, the sixth
    // smallest, and 0.99 gives 9.9, cut to 9, the largest. The cap keeps the index valid for p =
    // 1.
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())));
    // Puts the wanted element in its place without a full sort, reordering the caller's vector;
    // that does not matter to later calls on the same values. The result is in milliseconds.
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k] / 1000.0;
}

int RunLoad(const Options& o) {
    std::string error;
    const auto target = ParseTarget(o.target, error);
    if (!target) {
        std::cerr << "quillaby-loadgen: --target " << o.target << ": " << error << "\n";
        return 2;
    }
    std::vector<Route> deck; // read routes in proportion to the mix, drawn at random
    for (int r = Top; r < kRoutes; ++r) {
        const auto it = o.mix.find(kRouteNames[r]);
        // Each route is entered as often as its weight, so a uniform draw from the deck follows
        // the mix: the default gives 100 entries, 20 of them top pages.
        for (int k = 0; it != o.mix.end() && k < it->second; ++k) deck.push_back(Route(r));
    }
    {
        // One request before the clock starts, so a wrong target is reported once instead of as
        // errors from every worker. The block closes the connection before the workers open
        // theirs.
        Connection probe(*target);
        int status = 0;
        std::string body;
        if (!probe.Exchange("GET /v1/health HTTP/1.1\r\nHost: " + target->host + "\r\n\r\n", status, body,
                            error) ||
            status != 200) {
            std::cerr << "quillaby-loadgen: no server answers /v1/health at " << o.target << ": "
                      << (error.empty() ? "status " + std::to_string(status) : error) << "\n";
            return 1;
        }
        std::printf("target %s: %s\n", o.target.c_str(), body.c_str());
    }

    const std::string recording(256, 'r');
    std::atomic<int64_t> issued{0};
    std::atomic<bool> stop{false};
    const int connections = o.writers + o.readers;
    // Sized before the threads start and not resized while they run: each worker writes its own
    // element, so no lock is needed until the results are added up after the joins.
    std::vector<Tally> tallies(static_cast<size_t>(connections));
    const auto started = Clock::now();
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(connections));
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&, c] {
            Connection conn(*target);
            Tally& tally = tallies[size_t(c)];
            // Each worker has its own generator, so the threads share no random state and do not
            // draw the same sequence.
            std::mt19937_64 random(o.seed * 1000 + uint64_t(c));
            std::string request, body, why;
            int64_t sequence = 0;
            // The time keeps run ids apart from those of earlier invocations, the connection
            // number from those of other workers, and the sequence number from each other.
            const std::string runPrefix = "lg-" + std::to_string(NowMs()) + "-" + std::to_string(c) + "-";
            while (!stop.load(std::memory_order_relaxed)) {
                // fetch_add returns the count before this request, so a limit of 10 lets 0 to 9
                // through. Relaxed order is enough because only the count matters. Whoever meets a
                // limit sets stop for the rest; requests already under way are still finished and
                // counted.
                if (issued.fetch_add(1, std::memory_order_relaxed) >= o.maxRequests ||
                    Clock::now() >= deadline) {
                    stop = true;
                    break;
                }
                // The first --writers connections only submit, the others only read: with 2
                // writers and 3 readers, 0 and 1 write and 2 to 4 read.
                const Route route = c < o.writers ? Submit : deck[random() % deck.size()];
                // Drawn from the number given to this run, so it must not exceed the number
                // seeded, or some ids and tokens belong to nobody in the store.
                const int64_t player = int64_t(random() % uint64_t(o.players));
                const char* board = random() % 5 == 0 ? "week" : "all";
                request.clear();
                if (route == Submit) {
                    // A better score now and then, so boards and ranks keep changing.
                    std::string json = "{\"run_id\":\"";
                    json += runPrefix;
                    json += std::to_string(sequence++);
                    json += "\",\"score\":";
                    json += std::to_string(random() % 3000);
                    json += ",\"recording\":\"";
                    json += recording;
                    json += "\"}";
                    request = "POST /v1/runs HTTP/1.1\r\nHost: ";
                    request += target->host;
                    request += "\r\nAuthorization: Bearer ";
                    request += PlayerToken(o.seed, player);
                    request += "\r\nContent-Type: application/json\r\nContent-Length: ";
                    request += std::to_string(json.size());
                    request += "\r\n\r\n";
                    request += json;
                } else {
                    std::string path = std::string("/v1/boards/") + board;
                    if (route == Top) path += "/top?limit=10";
                    if (route == Around) path += "/around/" + PlayerId(o.seed, player) + "?k=5";
                    if (route == Rank) path += "/rank/" + PlayerId(o.seed, player);
                    request = "GET " + path + " HTTP/1.1\r\nHost: " + target->host + "\r\n\r\n";
                }
                int status = 0;
                // The clock starts after the request is built, so the hashing and string work of
                // the generator stay out of the latency. Opening a connection, when one is needed,
                // is included.
                const auto sent = Clock::now();
                const bool ok = conn.Exchange(request, status, body, why);
                const auto micros =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
                // A player of the seed with no entry on this week's board is a fair 404 of "around".
                const bool expected = ok && (status / 100 == 2 || (status == 404 && route != Submit));
                if (expected) {
                    tally.micros[route].push_back(uint32_t(std::min<int64_t>(micros, UINT32_MAX)));
                } else {
                    ++tally.errors[route];
                    // Failures are grouped by route, status and the first 120 bytes of the answer,
                    // so repeated ones add up to one line of the report.
                    ++tally.errorKinds[ok ? std::string(kRouteNames[route]) + " " + std::to_string(status) +
                                                " " + body.substr(0, 120)
                                          : std::string(kRouteNames[route]) + " " + why];
                }
            }
        });
    for (auto& t : threads) t.join();
    // Taken after the joins, so the rates divide by the time really spent, including requests that
    // ended past the deadline.
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    Tally all;
    for (auto& t : tallies)
        for (int r = 0; r < kRoutes; ++r) {
            all.micros[r].insert(all.micros[r].end(), t.micros[r].begin(), t.micros[r].end());
            all.errors[r] += t.errors[r];
            for (const auto& [kind, n] : t.errorKinds) all.errorKinds[kind] += n;
        }
    std::printf("%d writers and %d readers for %.1f s\n", o.writers, o.readers, seconds);
    std::printf("%-8s %10s %10s %9s %9s %9s %8s\n", "route", "requests", "per s", "p50 ms", "p99 ms",
                "max ms", "errors");
    int64_t reads = 0, readErrors = 0;
    std::vector<uint32_t> readMicros;
    for (int r = 0; r < kRoutes; ++r) {
        auto& v = all.micros[r];
        if (r != Submit) {
            reads += int64_t(v.size());
            readErrors += all.errors[r];
            readMicros.insert(readMicros.end(), v.begin(), v.end());
        }
        const double max = v.empty() ? 0 : *std::max_element(v.begin(), v.end()) / 1000.0;
        std::printf("%-8s %10zu %10.0f %9.2f %9.2f %9.1f %8lld\n", kRouteNames[r], v.size(),
                    double(v.size()) / seconds, Percentile(v, 0.50), Percentile(v, 0.99), max,
                    static_cast<long long>(all.errors[r]));
    }
    std::printf("%-8s %10lld %10.0f %9.2f %9.2f %9s %8lld\n", "reads", static_cast<long long>(reads),
                double(reads) / seconds, Percentile(readMicros, 0.50), Percentile(readMicros, 0.99), "",
                static_cast<long long>(readErrors));
    for (const auto& [kind, n] : all.errorKinds)
        std::printf("  error x%lld: %s\n", static_cast<long long>(n), kind.c_str());
    // Figures with failed requests among them measure something else than the service.
    return all.errorKinds.empty() ? 0 : 1;
}

int StoreSubmit(const Options& o) {
    std::unique_ptr<srv::Store> store;
    try {
        store = srv::OpenStore(o.store);
    } catch (const std::exception& e) {
        std::cerr << "quillaby-loadgen: " << e.what() << "\n";
        return 1;
    }
    // Parse checks for at least one connection only for "run", so --writers 0 arrives here and is
    // raised to one.
    const int writers = std::max(1, o.writers);
    std::vector<std::vector<uint32_t>> micros(static_cast<size_t>(writers));
    std::atomic<int64_t> failures{0}, issued{0};
    const auto started = Clock::now();
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    const std::string prefix = "ss-" + std::to_string(NowMs()) + "-";
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(writers));
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            std::mt19937_64 random(o.seed * 7919 + uint64_t(w));
            // The deadline is tested first, so a request number is not used up once time has run
            // out. --max-requests bounds this command as well, over all writers together.
            for (int64_t k = 0; Clock::now() < deadline && issued++ < o.maxRequests; ++k) {
                const int64_t player = int64_t(random() % uint64_t(o.players));
                srv::RunRecord run{prefix + std::to_string(w) + "-" + std::to_string(k),
                                   PlayerId(o.seed, player),
                                   int64_t(random() % 3000),
                                   NowMs(),
                                   srv::RunStatus::Ranked,
                                   "",
                                   std::string(256, 'r')};
                const auto sent = Clock::now();
                try {
                    // All writers share the one store object, so the time measured includes any
                    // waiting for each other inside it.
                    store->SubmitRun(run);
                } catch (const std::exception& e) {
                    // The increment is atomic, so exactly one thread sees 0 and prints; later
                    // failures are only counted and leave no latency.
                    if (failures++ == 0) std::cerr << "quillaby-loadgen: " << e.what() << "\n";
                    continue;
                }
                micros[size_t(w)].push_back(uint32_t(
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count()));
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<uint32_t> all;
    for (auto& v : micros) all.insert(all.end(), v.begin(), v.end());
    std::printf(
        "%s store alone, %d writers for %.1f s: %zu submissions, %.0f per s, p50 %.2f ms, p99 %.2f ms, "
        "%lld failed\n",
        store->Kind().c_str(), writers, seconds, all.size(), double(all.size()) / seconds,
        Percentile(all, 0.5), Percentile(all, 0.99), static_cast<long long>(failures.load()));
    // As in RunLoad, a single failure makes the exit status 1, so a script does not take the
    // figures for a good measurement.
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    if (o.command == "seed") return Seed(o);
    if (o.command == "store-submit") return StoreSubmit(o);
    // Parse lets only three commands through, so what remains here is "run".
    return RunLoad(o);
}
