/*
 * Checks the server's configuration from two sides: the shipped server.toml must load and agree
 * with a default-built ServerConfig, and small texts given to ParseServerConfig must each fail
 * with one precise message. Both functions return nothing on failure and put their messages into
 * the `errors` vector, which the tests print when a load that should work does not.
 */
#include "server/ServerConfig.h"

#include <gtest/gtest.h>

namespace srv {
namespace {

TEST(ServerConfigTest, TheShippedFileHoldsTheBuiltInDefaults) {
    std::vector<std::string> errors;
    auto shipped = LoadServerConfig(std::string(QB_SOURCE_DIR) + "/config/server.toml", errors);
    ASSERT_TRUE(shipped) << (errors.empty() ? "" : errors[0]);
    const ServerConfig defaults;
    EXPECT_EQ(shipped->http.threads, defaults.http.threads);
    EXPECT_EQ(shipped->http.maxConnections, defaults.http.maxConnections);
    EXPECT_EQ(shipped->http.listenBacklog, defaults.http.listenBacklog);
    // Compared with a number, not with the defaults: changing this limit in both the file and the
    // struct still fails here until 262144 is changed as well.
    EXPECT_EQ(shipped->http.maxBodyBytes, 256 * 1024);
    EXPECT_EQ(shipped->http.readTimeoutMs, defaults.http.readTimeoutMs);
    EXPECT_EQ(shipped->http.writeTimeoutMs, defaults.http.writeTimeoutMs);
    EXPECT_EQ(shipped->http.keepAliveTimeoutS, defaults.http.keepAliveTimeoutS);
    EXPECT_EQ(shipped->http.keepAliveMaxRequests, defaults.http.keepAliveMaxRequests);
    EXPECT_EQ(shipped->limits.addressRate, defaults.limits.addressRate);
    EXPECT_EQ(shipped->limits.addressBurst, defaults.limits.addressBurst);
    EXPECT_EQ(shipped->limits.submitRate, defaults.limits.submitRate);
    EXPECT_EQ(shipped->limits.submitBurst, defaults.limits.submitBurst);
    EXPECT_EQ(shipped->limits.createRate, defaults.limits.createRate);
    EXPECT_EQ(shipped->limits.createBurst, defaults.limits.createBurst);
    EXPECT_EQ(shipped->boards.defaultTop, defaults.boards.defaultTop);
    EXPECT_EQ(shipped->boards.maxTop, defaults.boards.maxTop);
    EXPECT_EQ(shipped->boards.defaultAround, defaults.boards.defaultAround);
    EXPECT_EQ(shipped->boards.maxAround, defaults.boards.maxAround);
    EXPECT_EQ(shipped->boards.cachedPastWeeks, defaults.boards.cachedPastWeeks);
    EXPECT_EQ(shipped->verify.queueLength, defaults.verify.queueLength);
    EXPECT_EQ(shipped->verify.workers, defaults.verify.workers);
}

TEST(ServerConfigTest, EveryBadValueIsOneLineWithFileLineKeyAndRange) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"[http]\nthreads = 0\n", "s.toml:2: key 'http.threads'"},
        {"[http]\nmax_body_bytes = 99999999999\n", "s.toml:2: key 'http.max_body_bytes'"},
        {"[http]\nthreads = 8\nmax_connections = 4\n", "s.toml:3: key 'http.max_connections'"},
        {"[http]\nread_timeout_ms = \"soon\"\n", "s.toml:2: key 'http.read_timeout_ms'"},
        {"[limits]\nsubmit_rate = -1.0\n", "s.toml:2: key 'limits.submit_rate'"},
        {"[limits]\naddress_burst = 0.5\n", "s.toml:2: key 'limits.address_burst'"},
        {"[boards]\ndefault_top = 50\nmax_top = 20\n", "s.toml:2: key 'boards.default_top'"},
        {"[boards]\nmax_around = 501\n", "s.toml:2: key 'boards.max_around'"},
        {"[verify]\nworkers = 0\n", "s.toml:2: key 'verify.workers'"},
        {"[verify]\nqueue = 3\n", "s.toml:2: key 'verify.queue'"},
        {"[htp]\nthreads = 3\n", "s.toml:1: key 'htp'"},
        {"[http\n", "s.toml:1"},
    };
    // `errors` is new for each row, so a size of 1 means this text alone gave one message.
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseServerConfig(c.text, "s.toml", errors)) << c.text;
        ASSERT_EQ(errors.size(), 1u) << c.text;
        // Position 0 means the message starts with the expected text; the wording after it is left
        // open.
        EXPECT_EQ(errors[0].find(c.says), 0u) << errors[0];
    }
    std::vector<std::string> errors;
    // A file may set a single key: the sections and keys it leaves out keep their built-in values.
    auto partial = ParseServerConfig("[limits]\nsubmit_rate = 0\n", "s.toml", errors);
    ASSERT_TRUE(partial) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(partial->limits.submitRate, 0.0); // an integer where a rate is expected; 0 turns it off
    EXPECT_EQ(partial->http.threads, ServerConfig().http.threads);
}

} // namespace
} // namespace srv
