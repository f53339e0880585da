// Sound building blocks shared by the effects and the music: oscillators,
// envelopes, noise, and the WAV writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kAudioRate = 44100;

// Band-limited enough for our purposes: naive shapes on a phase 0..1.
float AudioWave(int shape, double phase, double duty = 0.5);  // 0 sine, 1 square, 2 triangle, 3 saw
// Attack-decay-sustain-release level at time t (s) of a note held for `hold` seconds.
double AudioAdsr(double t, double hold, double a, double d, double s, double r);
double AudioMidiHz(double midi);

struct AudioNoise {
  uint32_t state = 0x1234567u;
  float Next() { state ^= state << 13; state ^= state >> 17; state ^= state << 5;
                 return float(state & 0xFFFF) / 32767.5f - 1.0f; }
};

// Scales so the largest sample is `peak` (below full scale) and fades both ends
// over `fadeMs` so the sound starts and stops without a click.
void AudioFinish(std::vector<float>& samples, int channels, double peak, double fadeMs);
// 16-bit PCM WAV, interleaved channels.
bool AudioWriteWav(const std::string& path, const std::vector<float>& samples, int channels);
