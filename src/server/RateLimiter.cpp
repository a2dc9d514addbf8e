/*
 * Refills a key's bucket by the time since its last call, then spends a token or works out the
 * wait, all under one lock.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace srv {

bool RateLimiter::Allow(const std::string& key, int64_t nowMs, int64_t& retryAfterSeconds) {
    if (_rate <= 0) return true;
    std::lock_guard hold(_lock);
    const double refillMs = _burst / _rate * 1000.0;
    // A sweep walks the whole table, so it waits for more than a refill time, and at least a
    // second, between runs.
    if (nowMs - _lastSweepMs > int64_t(std::max(refillMs, 1000.0))) {
        std::erase_if(_buckets, [&](const auto& kv) { return double(nowMs - kv.second.atMs) >= refillMs; });
        _lastSweepMs = nowMs;
    }
    auto [it, fresh] = _buckets.try_emplace(key, Bucket{_burst, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(_burst, b.tokens + double(std::max<int64_t>(0, nowMs - b.atMs)) * _rate / 1000.0);
        b.atMs = nowMs;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    // With 0.25 tokens at 0.5 per second, 0.75 / 0.5 = 1.5 becomes 2.
    retryAfterSeconds = std::max<int64_t>(1, int64_t(std::ceil((1.0 - b.tokens) / _rate)));
    return false;
}

std::size_t RateLimiter::Keys() {
    std::lock_guard hold(_lock);
    return _buckets.size();
}

} // namespace srv
