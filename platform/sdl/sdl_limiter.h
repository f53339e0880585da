// The audio bus's peak limiter (see Limiter), apart so tests can hold it to
// its definition.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sdlplat {

// A peak limiter with look-ahead. Each frame asks for the gain that would
// bring it to the ceiling; the gain taken is the smallest asked within the
// look-ahead (min filter), released slowly, then averaged over the look-ahead
// (box filter), and applied to the frame delayed by one look-ahead less one.
// Every gain averaged for a frame is at most the gain it asked for, so no
// output frame exceeds the ceiling, and the gain moves in ramps, not steps.
class Limiter {
public:
    static constexpr float kCeiling = 0.891f;             // -1 dBFS: the output never exceeds it
    static constexpr int kLimiterLookahead = 64;          // frames (1.5 ms): the gain is down before a peak
    static constexpr double kLimiterReleaseSeconds = 0.08; // and comes back up over about this long

    void Reset(int channels, int rate)
    {
        channels_ = channels;
        delay_.assign(static_cast<size_t>(kLimiterLookahead) * channels, 0.0f);
        asked_.assign(kLimiterLookahead, 1.0f);
        limiting_ = 0;
        held_.assign(kLimiterLookahead, 1.0f);
        heldSum_ = kLimiterLookahead;
        released_ = 1.0f;
        release_ = static_cast<float>(1.0 - std::exp(-1.0 / (kLimiterReleaseSeconds * rate)));
        at_ = 0;
    }
    void Process(int16_t* samples, int frames, float makeup)
    {
        for (int n = 0; n < frames; ++n, samples += channels_) {
            float peak = 0.0f;
            float* slot = &delay_[static_cast<size_t>(at_) * channels_];
            for (int c = 0; c < channels_; ++c) {
                slot[c] = samples[c] * (makeup / 32768.0f);
                peak = std::max(peak, std::fabs(slot[c]));
            }
            const float asked = peak > kCeiling ? kCeiling / peak : 1.0f;
            limiting_ += (asked < 1.0f) - (asked_[at_] < 1.0f);
            asked_[at_] = asked;
            // No gain is ever above 1: with none below it either (nothing
            // near the ceiling in the look-ahead, nearly always) the least
            // is 1 without looking.
            float least = 1.0f;
            if (limiting_ > 0)
                for (float a : asked_)
                    least = std::min(least, a);
            released_ = std::min(least, released_ + (1.0f - released_) * release_);
            heldSum_ += released_ - held_[at_];
            held_[at_] = released_;
            const float gain = static_cast<float>(heldSum_ / kLimiterLookahead);
            at_ = (at_ + 1) % kLimiterLookahead;
            const float* out = &delay_[static_cast<size_t>(at_) * channels_];
            for (int c = 0; c < channels_; ++c) {
                const float v = std::clamp(out[c] * gain, -kCeiling, kCeiling);
                samples[c] = static_cast<int16_t>(std::lround(v * 32768.0f));
            }
        }
    }

private:
    int channels_ = 2;
    std::vector<float> delay_;
    std::vector<float> asked_, held_;
    int limiting_ = 0; // gains asked in the look-ahead that are below 1
    double heldSum_ = 0;
    float released_ = 1.0f, release_ = 0.0f;
    int at_ = 0;
};


} // namespace sdlplat
