#include "live/RateLimiter.h"

#include <algorithm>

bool RateLimiter::Allow(const std::string& address) {
    if (_perSecond <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(_mutex);
    // Buckets of addresses gone quiet are forgotten rather than kept for ever; a full bucket is the same
    // as none.
    if (_buckets.size() >= MAX_TRACKED)
        std::erase_if(_buckets, [&](const auto& entry) {
            return std::chrono::duration<double>(now - entry.second.last).count() * _perSecond >= _burst;
        });
    auto [it, fresh] = _buckets.try_emplace(address, Bucket{_burst, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - bucket.last).count();
        bucket.tokens = std::min(_burst, bucket.tokens + elapsed * _perSecond);
        bucket.last = now;
    }
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}
