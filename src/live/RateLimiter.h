#pragma once
// Requests per second per client address (a token bucket each), so that one sender cannot flood the
// database. Thread-safe.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    // `perSecond` 0 lets everything through.
    RateLimiter(double perSecond, double burst) : _perSecond(perSecond), _burst(burst) {}
    bool Allow(const std::string& address);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    static constexpr size_t MAX_TRACKED = 100'000;
    double _perSecond;
    double _burst;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};
