// Runs a minute per address: a bucket of `perMinute` submissions that fills
// again at that rate. Kept in memory, per server process.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rankd {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    // 0: no limit.
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
    // 0 when the address may submit now (and one submission is counted),
    // otherwise the whole seconds until it may.
    int SecondsToWait(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void ForgetFullBuckets(Clock::time_point now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace rankd
