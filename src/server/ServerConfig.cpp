/*
 * Turns config text, from a file or from memory, into a ServerConfig or a list of errors. Both
 * public functions only obtain the parsed file; LoadFrom then runs its tables through one schema
 * each, which holds the bounds of the keys and the checks between them. The schemas are built on
 * the first call and shared by later ones, while the settings are filled afresh each time.
 */
#include "server/ServerConfig.h"

#include "platform/config/ConfigFile.h"
#include "platform/config/Schema.h"
#include "server/Cors.h"

namespace srv {
namespace {

std::optional<ServerConfig> LoadFrom(const eng::ConfigFile& file, std::vector<std::string>& errors) {
    static const auto http = [] {
        using S = HttpSettings;
        eng::Schema<S> s("http");
        // Bounds apply to one key alone; a Check sees the whole table and can compare two. With
        // threads = 8, max_connections = 4 is within its bounds but fails the check. For
        // allowed_origins the length is tested first, so a list over 8192 bytes is never parsed.
        s.Int("threads", &S::threads, 1, 4096)
            .Int("max_connections", &S::maxConnections, 1, 1 << 20)
            .Int("listen_backlog", &S::listenBacklog, 1, 65535)
            .Int("max_body_bytes", &S::maxBodyBytes, 1024, 16 << 20)
            .Int("read_timeout_ms", &S::readTimeoutMs, 10, 600'000)
            .Int("write_timeout_ms", &S::writeTimeoutMs, 10, 600'000)
            .Int("keep_alive_timeout_s", &S::keepAliveTimeoutS, 0, 600)
            .Int("keep_alive_max_requests", &S::keepAliveMaxRequests, 1, 1'000'000)
            .Check(
                "max_connections", [](const S& v) { return v.maxConnections >= v.threads; },
                "at least threads")
            .String("allowed_origins", &S::allowedOrigins)
            .Check(
                "allowed_origins",
                [](const S& v) { return v.allowedOrigins.size() <= 8192 && IsOriginList(v.allowedOrigins); },
                "space-separated origins such as \"http://127.0.0.1:8080 https://example.org\" (scheme http"
                " or https, a host, an optional port 1 .. 65535, no path)");
        return s;
    }();
    static const auto limits = [] {
        using S = LimitSettings;
        eng::Schema<S> s("limits");
        // In RateLimiter a rate of 0 means no limit, so rates start at 0. Bursts start at 1
        // because Allow spends a whole token: a bucket capped below 1 would refuse every call.
        s.Float("address_rate", &S::addressRate, 0.0, 1e9)
            .Float("address_burst", &S::addressBurst, 1.0, 1e9)
            .Float("submit_rate", &S::submitRate, 0.0, 1e9)
            .Float("submit_burst", &S::submitBurst, 1.0, 1e9)
            .Float("create_rate", &S::createRate, 0.0, 1e9)
            .Float("create_burst", &S::createBurst, 1.0, 1e9);
        return s;
    }();
    static const auto boards = [] {
        using S = BoardSettings;
        eng::Schema<S> s("boards");
        // default_top = 50 with max_top = 20 is within both bounds and fails the first check; the
        // around pair is compared the same way.
        s.Int("default_top", &S::defaultTop, 1, 1000)
            .Int("max_top", &S::maxTop, 1, 1000)
            .Int("default_around", &S::defaultAround, 0, 500)
            .Int("max_around", &S::maxAround, 0, 500)
            .Int("cached_past_weeks", &S::cachedPastWeeks, 0, 520)
            .Check(
                "default_top", [](const S& v) { return v.defaultTop <= v.maxTop; }, "at most max_top")
            .Check(
                "default_around", [](const S& v) { return v.defaultAround <= v.maxAround; },
                "at most max_around");
        return s;
    }();
    static const auto verify = [] {
        using S = VerifySettings;
        eng::Schema<S> s("verify");
        s.Int("queue_length", &S::queueLength, 1, 10'000'000)
            .Int("workers", &S::workers, 1, 256)
            .Bool("replay", &S::replay);
        return s;
    }();
    ServerConfig config;
    eng::TableLoader load(file, errors);
    load(http, config.http)(limits, config.limits)(boards, config.boards)(verify, config.verify);
    // Asked only after all four tables have been handed over; on failure the partly filled config
    // is dropped.
    if (!load.Finish()) return std::nullopt;
    return config;
}

} // namespace

std::optional<ServerConfig> LoadServerConfig(const std::string& path, std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Load(path, errors);
    if (!file) return std::nullopt;
    return LoadFrom(*file, errors);
}

// Joins the path of LoadServerConfig once the text is parsed, so both meet the same bounds and
// checks.
std::optional<ServerConfig> ParseServerConfig(const std::string& text, const std::string& path,
                                              std::vector<std::string>& errors) {
    auto file = eng::ConfigFile::Parse(text, path, errors);
    if (!file) return std::nullopt;
    return LoadFrom(*file, errors);
}

} // namespace srv
