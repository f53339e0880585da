// Sound building blocks shared by the effects and the music: oscillators,
// envelopes, noise, and the WAV writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kAudioRate = 44100;

// Band-limited enough for our purposes: naive shapes on a phase 0..1, each
// without DC (a pulse narrower than half its period is shifted to average zero).
float AudioWave(int shape, double phase, double duty = 0.5);  // 0 sine, 1 square, 2 triangle, 3 saw
// Attack-decay-sustain-release level at time t (s) of a note held for `hold` seconds.
double AudioAdsr(double t, double hold, double a, double d, double s, double r);
double AudioMidiHz(double midi);

struct AudioNoise {
  uint32_t state = 0x1234567u;
  float Next() { state ^= state << 13; state ^= state >> 17; state ^= state << 5;
                 return float(state & 0xFFFF) / 32767.5f - 1.0f; }
};

// Removes each channel's mean, so the file carries no DC offset; a constant
// shift, so a loop stays seamless.
void AudioRemoveDc(std::vector<float>& samples, int channels);
// Scales so the largest sample is `peak`.
void AudioNormalise(std::vector<float>& samples, double peak);
// The end of every synthesis: no DC, the largest sample at `peak` (below full
// scale), both ends faded over `fadeMs` so the sound starts and stops without
// a click.
void AudioFinish(std::vector<float>& samples, int channels, double peak, double fadeMs);
// Loudest sample any generated file may have: -1 dBFS, room for the decoder's
// overshoot and for the mixer.
constexpr double kAudioMaxPeak = 0.891;
// 16-bit PCM WAV, interleaved channels.
bool AudioWriteWav(const std::string& path, const std::vector<float>& samples, int channels);
