#pragma once
// Token buckets by key (a player id, an address): each key may spend `burst` at once and regains
// `ratePerSecond`. A rate of 0 turns the limit off. Idle keys whose bucket is full again are
// forgotten, so the table stays as large as the set of keys active within a refill.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace srv {

class RateLimiter {
  public:
    RateLimiter(double ratePerSecond, double burst) : _rate(ratePerSecond), _burst(burst) {}

    // True when the key may go on (one token spent); otherwise false and `retryAfterSeconds` is when
    // a token will be there again (at least 1). `nowMs` is a steady clock.
    bool Allow(const std::string& key, int64_t nowMs, int64_t& retryAfterSeconds);
    std::size_t Keys();

  private:
    struct Bucket {
        double tokens;
        int64_t atMs;
    };
    double _rate;
    double _burst;
    std::mutex _lock;
    std::unordered_map<std::string, Bucket> _buckets;
    int64_t _lastSweepMs = 0;
};

} // namespace srv
