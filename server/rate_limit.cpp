// The submission rate per address.
#include "rate_limit.h"

#include <cmath>

namespace rankd {

namespace {
// Beyond this many addresses, the ones whose buckets are full again are
// forgotten, so a flood of addresses cannot grow the table without bound.
constexpr size_t kMaxRemembered = 100000;
} // namespace

int RateLimit::SecondsToWait(const std::string& address, Clock::time_point now)
{
    if (perMinute_ <= 0)
        return 0;
    const double perSecond = perMinute_ / 60.0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (buckets_.size() >= kMaxRemembered)
        ForgetFullBuckets(now);
    auto [it, added] = buckets_.try_emplace(address, Bucket{static_cast<double>(perMinute_), now});
    Bucket& b = it->second;
    if (!added) {
        const double elapsed = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::fmin(perMinute_, b.tokens + elapsed * perSecond);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    return static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond));
}

void RateLimit::ForgetFullBuckets(Clock::time_point now)
{
    const double perSecond = perMinute_ / 60.0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
        if (it->second.tokens + elapsed * perSecond >= perMinute_)
            it = buckets_.erase(it);
        else
            ++it;
    }
}

} // namespace rankd
