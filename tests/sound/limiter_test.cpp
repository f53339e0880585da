// The audio bus's limiter against its definition: the gain taken is the least
// one asked in the look-ahead, released slowly, averaged over the look-ahead.
// The limiter skips the search for the least while no gain below 1 is in the
// look-ahead; its output must equal, sample for sample, the search made every
// frame, through quiet stretches, bursts above the ceiling, lone peaks and
// silence, in blocks of any length.
#include "sdl_limiter.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using sdlplat::Limiter;

// The definition, searching the whole look-ahead every frame.
class PlainLimiter {
public:
    PlainLimiter(int channels, int rate)
        : channels_(channels), delay_(static_cast<size_t>(Limiter::kLimiterLookahead) * channels, 0.0f),
          asked_(Limiter::kLimiterLookahead, 1.0f), held_(Limiter::kLimiterLookahead, 1.0f),
          heldSum_(Limiter::kLimiterLookahead),
          release_(static_cast<float>(1.0 - std::exp(-1.0 / (Limiter::kLimiterReleaseSeconds * rate))))
    {
    }
    void Process(int16_t* samples, int frames, float makeup)
    {
        const int n = Limiter::kLimiterLookahead;
        for (int f = 0; f < frames; ++f, samples += channels_) {
            float peak = 0.0f;
            float* slot = &delay_[static_cast<size_t>(at_) * channels_];
            for (int c = 0; c < channels_; ++c) {
                slot[c] = samples[c] * (makeup / 32768.0f);
                peak = std::max(peak, std::fabs(slot[c]));
            }
            asked_[at_] = peak > Limiter::kCeiling ? Limiter::kCeiling / peak : 1.0f;
            float least = 1.0f;
            for (float a : asked_)
                least = std::min(least, a);
            released_ = std::min(least, released_ + (1.0f - released_) * release_);
            heldSum_ += released_ - held_[at_];
            held_[at_] = released_;
            const float gain = static_cast<float>(heldSum_ / n);
            at_ = (at_ + 1) % n;
            const float* out = &delay_[static_cast<size_t>(at_) * channels_];
            for (int c = 0; c < channels_; ++c) {
                const float v = std::clamp(out[c] * gain, -Limiter::kCeiling, Limiter::kCeiling);
                samples[c] = static_cast<int16_t>(std::lround(v * 32768.0f));
            }
        }
    }

private:
    int channels_;
    std::vector<float> delay_, asked_, held_;
    double heldSum_;
    float released_ = 1.0f, release_;
    int at_ = 0;
};

TEST(Limiter, EqualsTheSearchOfTheWholeLookAheadEveryFrame)
{
    std::mt19937 random(19);
    std::vector<int16_t> signal;
    // Stretches of stereo frames: (level of the noise, frames), the bus at a
    // quarter level as the mixer sums it (makeup 4 brings it back).
    const std::pair<int, int> stretches[] = {{500, 3000}, {9000, 800},  {0, 200},   {7000, 5},  {2000, 63},
                                             {8191, 64},  {30000, 1},   {100, 64},  {12000, 2000}, {0, 5000},
                                             {8200, 1},   {100, 65},    {8200, 1},  {6000, 4000}};
    for (const auto& [level, frames] : stretches)
        for (int i = 0; i < frames * 2; ++i)
            signal.push_back(static_cast<int16_t>(level == 0 ? 0 : std::uniform_int_distribution<int>(-level, level)(random)));
    std::vector<int16_t> got = signal, want = signal;
    Limiter limiter;
    limiter.Reset(2, 44100);
    PlainLimiter plain(2, 44100);
    // Blocks of varied lengths, as the audio device asks.
    const int blocks[] = {1, 64, 1000, 7, 512, 4096, 63, 65};
    size_t at = 0;
    for (int b = 0; at < signal.size() / 2; ++b) {
        const int frames = std::min<int>(blocks[b % 8], static_cast<int>(signal.size() / 2 - at));
        limiter.Process(&got[at * 2], frames, 4.0f);
        plain.Process(&want[at * 2], frames, 4.0f);
        at += static_cast<size_t>(frames);
    }
    size_t limited = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "sample " << i;
        // Above the ceiling at the bus's level: the limiter had to turn it down.
        limited += std::abs(signal[i]) * 4.0f / 32768.0f > Limiter::kCeiling;
    }
    EXPECT_GT(limited, 1000u);
}

} // namespace
