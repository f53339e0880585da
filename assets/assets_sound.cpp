// The seven sound effects, synthesised with envelopes: 44.1 kHz, 16-bit, mono,
// each under a second, without DC, faded at both ends and peaking at -3 dBFS
// or below.
#include "assets.hpp"
#include "assets_audio.hpp"

#include <cmath>
#include <cstdio>
#include <functional>

float AudioWave(int shape, double phase, double duty) {
  phase -= std::floor(phase);
  switch (shape) {
    case 0: return float(std::sin(2 * M_PI * phase));
    case 1: return (phase < duty ? 1.0f : -1.0f) - float(2 * duty - 1);
    case 2: return float(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
    default: return float(2 * phase - 1);
  }
}

double AudioAdsr(double t, double hold, double a, double d, double s, double r) {
  if (t < 0) return 0;
  double level;
  if (t < a) level = t / a;
  else if (t < a + d) level = 1 - (1 - s) * (t - a) / d;
  else level = s;
  if (t > hold) {
    double held = AudioAdsr(hold, hold + 1, a, d, s, r);
    double k = (t - hold) / r;
    return k >= 1 ? 0 : held * (1 - k);
  }
  return level;
}

double AudioMidiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

void AudioRemoveDc(std::vector<float>& x, int channels) {
  size_t frames = x.size() / channels;
  if (frames == 0) return;
  for (int c = 0; c < channels; ++c) {
    double sum = 0;
    for (size_t i = c; i < x.size(); i += channels) sum += x[i];
    float mean = float(sum / frames);
    for (size_t i = c; i < x.size(); i += channels) x[i] -= mean;
  }
}

void AudioNormalise(std::vector<float>& x, double peak) {
  float top = 0;
  for (float v : x) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (float& v : x) v = float(v * peak / top);
}

void AudioFinish(std::vector<float>& x, int channels, double peak, double fadeMs) {
  AudioRemoveDc(x, channels);
  AudioNormalise(x, peak);
  size_t frames = x.size() / channels;
  size_t fade = std::min(frames / 2, size_t(fadeMs * kAudioRate / 1000));
  for (size_t i = 0; i < fade; ++i) {
    float g = float(i) / fade;
    for (int c = 0; c < channels; ++c) {
      x[i * channels + c] *= g;
      x[(frames - 1 - i) * channels + c] *= g;
    }
  }
}

static void Put16(FILE* f, uint16_t v) { fputc(v & 0xFF, f); fputc(v >> 8, f); }
static void Put32(FILE* f, uint32_t v) { Put16(f, v & 0xFFFF); Put16(f, v >> 16); }

bool AudioWriteWav(const std::string& path, const std::vector<float>& x, int channels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) { std::perror(path.c_str()); return false; }
  uint32_t bytes = uint32_t(x.size() * 2);
  std::fwrite("RIFF", 1, 4, f); Put32(f, 36 + bytes); std::fwrite("WAVE", 1, 4, f);
  std::fwrite("fmt ", 1, 4, f); Put32(f, 16); Put16(f, 1); Put16(f, uint16_t(channels));
  Put32(f, kAudioRate); Put32(f, kAudioRate * channels * 2); Put16(f, uint16_t(channels * 2));
  Put16(f, 16);
  std::fwrite("data", 1, 4, f); Put32(f, bytes);
  for (float v : x) {
    long s = std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
    Put16(f, uint16_t(int16_t(s)));
  }
  return std::fclose(f) == 0;
}

using Voice = std::function<float(double t, AudioNoise& noise)>;

// Renders a voice and finishes it with its loudest sample at `peak`: the
// frequent sounds sit lower, so a busy stage does not wear the ear.
static bool SoundRender(const std::string& dir, const char* name, double seconds, double peak, Voice v) {
  std::vector<float> x(size_t(seconds * kAudioRate));
  AudioNoise noise;
  for (size_t i = 0; i < x.size(); ++i) x[i] = v(double(i) / kAudioRate, noise);
  AudioFinish(x, 1, peak, 4);
  return AudioWriteWav(dir + "/" + name, x, 1);
}

// Phase of a tone whose frequency glides exponentially from f0 to f1 over `len`.
static double Glide(double t, double f0, double f1, double len) {
  double k = std::log(f1 / f0) / len;
  double tt = std::min(t, len);
  double ph = f0 * (std::exp(k * tt) - 1) / k;
  return ph + (t - tt) * f1;
}

bool AssetsSound(const std::string& dir) {
  bool ok = true;
  // Throw: a quick rising whistle with a breath of air.
  ok &= SoundRender(dir, "pshot.wav", 0.2, 0.6, [](double t, AudioNoise& n) {
    double env = AudioAdsr(t, 0.08, 0.005, 0.05, 0.6, 0.1);
    return float(env * (0.6 * AudioWave(1, Glide(t, 420, 1300, 0.12), 0.25) + 0.25 * n.Next() * (1 - t * 5)));
  });
  // A monster lands on the hero's row: a long falling warble, mostly triangle
  // with a little square for edge (a bare square is harsh at this length).
  ok &= SoundRender(dir, "down.wav", 0.7, 0.65, [](double t, AudioNoise&) {
    double env = AudioAdsr(t, 0.45, 0.01, 0.1, 0.8, 0.25);
    double wob = 1 + 0.06 * std::sin(2 * M_PI * 14 * t);
    double phase = Glide(t, 700, 90, 0.6) * wob;
    return float(env * (0.75 * AudioWave(2, phase) + 0.25 * AudioWave(1, phase, 0.5)));
  });
  // Hit, the most frequent sound of a stage: a soft round pop, a sine dropping
  // in pitch over a short puff of low-passed noise, quickly gone.
  ok &= SoundRender(dir, "hit.wav", 0.3, 0.55, [puff = 0.0f](double t, AudioNoise& n) mutable {
    puff += 0.2f * (n.Next() - puff);
    double envN = std::exp(-t * 45), envT = std::exp(-t * 14) * std::min(1.0, t / 0.003);
    double phase = Glide(t, 700, 140, 0.15);
    return float(0.6 * envN * puff + envT * (0.8 * AudioWave(0, phase) + 0.15 * AudioWave(2, 2 * phase)));
  });
  // The hero is hit: a buzzing downward slide and a rumble.
  ok &= SoundRender(dir, "phit.wav", 0.8, 0.7, [](double t, AudioNoise& n) {
    double env = AudioAdsr(t, 0.5, 0.005, 0.2, 0.6, 0.28);
    double vib = 1 + 0.04 * std::sin(2 * M_PI * 22 * t);
    return float(env * (0.55 * AudioWave(3, Glide(t, 520, 60, 0.7) * vib) +
                        0.35 * n.Next() * std::exp(-t * 6)));
  });
  // Extra life: a bright rising arpeggio.
  ok &= SoundRender(dir, "1up.wav", 0.75, 0.7, [](double t, AudioNoise&) {
    static const int notes[6] = {72, 76, 79, 84, 88, 91};
    int k = std::min(5, int(t / 0.08));
    double nt = t - k * 0.08;
    double env = AudioAdsr(nt, k == 5 ? 0.2 : 0.06, 0.003, 0.04, 0.7, k == 5 ? 0.25 : 0.02);
    return float(env * (0.5 * AudioWave(1, AudioMidiHz(notes[k]) * t, 0.25) +
                        0.3 * AudioWave(2, AudioMidiHz(notes[k] + 12) * t)));
  });
  // Menu click: a short soft blip.
  ok &= SoundRender(dir, "push.wav", 0.09, 0.6, [](double t, AudioNoise&) {
    double env = AudioAdsr(t, 0.03, 0.002, 0.03, 0.5, 0.05);
    return float(env * AudioWave(1, Glide(t, 880, 1320, 0.03), 0.5) * 0.6);
  });
  // Start / stage clear: a bell-like two-note chime.
  ok &= SoundRender(dir, "clear.wav", 0.9, 0.7, [](double t, AudioNoise&) {
    double out = 0;
    for (int k = 0; k < 3; ++k) {
      double nt = t - k * 0.1;
      if (nt < 0) continue;
      double f = AudioMidiHz(79 + k * 5);
      out += std::exp(-nt * 5) * (AudioWave(0, f * nt) + 0.3 * AudioWave(0, 2.76 * f * nt) +
                                  0.2 * AudioWave(1, f * nt, 0.25));
    }
    return float(out);
  });
  return ok;
}
