// The generated sounds and music: WAV format and length, no clicks or clipping;
// MP3 tracks decode through SDL2_mixer (as the game's backend does) with
// lengths in range, no clipping, and loops whose end runs into their start.
#include "assets_png.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Wav { int format = 0, channels = 0, rate = 0, bits = 0; std::vector<int16_t> samples; };

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

bool WavRead(const std::string& path, Wav& w) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> b;
  unsigned char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4)) return false;
  for (size_t p = 12; p + 8 <= b.size();) {
    uint32_t size = Le32(&b[p + 4]);
    if (p + 8 + size > b.size()) return false;
    if (!std::memcmp(&b[p], "fmt ", 4)) {
      w.format = Le16(&b[p + 8]); w.channels = Le16(&b[p + 10]);
      w.rate = int(Le32(&b[p + 12])); w.bits = Le16(&b[p + 22]);
    } else if (!std::memcmp(&b[p], "data", 4)) {
      w.samples.resize(size / 2);
      std::memcpy(w.samples.data(), &b[p + 8], size & ~1u);
    }
    p += 8 + size + (size & 1);
  }
  return w.format != 0 && !w.samples.empty();
}

// Longest run of samples at or beyond the given magnitude, per channel.
int LongestRunAtOrAbove(const std::vector<int16_t>& x, int channels, int level) {
  int best = 0;
  for (int c = 0; c < channels; ++c)
    for (size_t i = c, run = 0; i < x.size(); i += channels) {
      run = std::abs(int(x[i])) >= level ? run + 1 : 0;
      best = std::max(best, int(run));
    }
  return best;
}

TEST(AssetsAudio, EffectsAreShortCleanWavs) {
  for (const char* name : {"pshot", "down", "hit", "phit", "1up", "push", "clear"}) {
    Wav w;
    ASSERT_TRUE(WavRead(AssetPath(std::string("sound/") + name + ".wav"), w)) << name;
    EXPECT_EQ(w.format, 1) << name;
    EXPECT_EQ(w.rate, 44100) << name;
    EXPECT_EQ(w.bits, 16) << name;
    EXPECT_EQ(w.channels, 1) << name;
    double seconds = double(w.samples.size()) / w.rate;
    EXPECT_GT(seconds, 0.05) << name;
    EXPECT_LT(seconds, 1.0) << name;
    int peak = 0;
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << name << " is audible";
    EXPECT_LT(peak, 31000) << name << " stays below full scale";
    // Starts and ends at rest: no click.
    EXPECT_LT(std::abs(int(w.samples.front())), 300) << name;
    EXPECT_LT(std::abs(int(w.samples.back())), 300) << name;
  }
}

class AssetsMusic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(format, AUDIO_S16SYS);
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }
  // Decoded interleaved stereo samples of a track.
  static std::vector<int16_t> Decode(const char* name) {
    std::vector<int16_t> out;
    Mix_Chunk* chunk = Mix_LoadWAV(AssetPath(std::string("music/") + name).c_str());
    EXPECT_NE(chunk, nullptr) << name << ": " << Mix_GetError();
    if (!chunk) return out;
    out.assign(reinterpret_cast<int16_t*>(chunk->abuf),
               reinterpret_cast<int16_t*>(chunk->abuf) + chunk->alen / 2);
    Mix_FreeChunk(chunk);
    return out;
  }
};

double Rms(const std::vector<int16_t>& x, size_t firstFrame, size_t frames, int ch) {
  double s = 0;
  for (size_t i = 0; i < frames; ++i) {
    double v = x[(firstFrame + i) * 2 + ch];
    s += v * v;
  }
  return std::sqrt(s / frames);
}

struct TrackCase { const char* file; double minSeconds, maxSeconds; bool loops; };

TEST_F(AssetsMusic, TracksDecodeWithLengthsInRangeAndNoClipping) {
  const TrackCase cases[] = {{"v_bgm01.mp3", 30, 90, true}, {"v_bgm02.mp3", 30, 90, true},
                             {"clear.mp3", 3, 20, false}, {"gameover.mp3", 3, 20, false}};
  for (const TrackCase& c : cases) {
    std::vector<int16_t> x = Decode(c.file);
    double seconds = x.size() / 2 / 44100.0;
    EXPECT_GE(seconds, c.minSeconds) << c.file;
    EXPECT_LE(seconds, c.maxSeconds) << c.file;
    EXPECT_LT(LongestRunAtOrAbove(x, 2, 32767), 3) << c.file << " clips";
    EXPECT_GT(Rms(x, 0, x.size() / 2, 0), 1000) << c.file << " is audible";
  }
}

// After decoding, the last 50 ms of a loop must continue into its first 50 ms:
// similar level, and the step from the last sample to the first no larger than
// the steps the music itself makes around the join. Encoder delay left in the
// file would show up as silence at the start and fail this.
TEST_F(AssetsMusic, LoopsJoinTheirStartWithoutASeam) {
  for (const char* file : {"v_bgm01.mp3", "v_bgm02.mp3"}) {
    std::vector<int16_t> x = Decode(file);
    ASSERT_GT(x.size(), 44100u * 2) << file;
    size_t frames = x.size() / 2, win = 2205;
    for (int ch = 0; ch < 2; ++ch) {
      double head = Rms(x, 0, win, ch), tail = Rms(x, frames - win, win, ch);
      EXPECT_GT(head, 300) << file << " starts with sound, not silence";
      EXPECT_LT(std::fabs(std::log(head / tail)), std::log(2.0)) << file << " channel " << ch;
      int maxStep = 0;
      for (size_t i = 0; i + 1 < win; ++i) {
        maxStep = std::max(maxStep, std::abs(x[(i + 1) * 2 + ch] - x[i * 2 + ch]));
        size_t j = frames - win + i;
        maxStep = std::max(maxStep, std::abs(x[(j + 1) * 2 + ch] - x[j * 2 + ch]));
      }
      int seam = std::abs(x[ch] - x[(frames - 1) * 2 + ch]);
      EXPECT_LE(seam, maxStep) << file << " channel " << ch;
    }
  }
}

// What every generated file must be for the mixer: no DC offset (|mean| below
// 1 % of full scale on each channel) and its loudest sample at -1 dBFS or
// below, the tracks measured as the game's decoder hears them.
struct Level { double dc[2]; double peakDb; };

Level Measure(const std::vector<int16_t>& x, int channels) {
  Level l{{0, 0}, -200};
  int peak = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    l.dc[i % channels] += x[i];
    peak = std::max(peak, std::abs(int(x[i])));
  }
  size_t frames = x.size() / channels;
  for (int c = 0; c < channels; ++c) l.dc[c] /= 32768.0 * frames;
  if (peak > 0) l.peakDb = 20 * std::log10(peak / 32768.0);
  return l;
}

TEST_F(AssetsMusic, EveryFileHasNoDcAndPeaksAtMinusOneDbfsOrBelow) {
  struct File { std::string name; std::vector<int16_t> samples; int channels; };
  std::vector<File> files;
  for (const char* name : {"pshot", "down", "hit", "phit", "1up", "push", "clear"}) {
    Wav w;
    ASSERT_TRUE(WavRead(AssetPath(std::string("sound/") + name + ".wav"), w)) << name;
    files.push_back({std::string(name) + ".wav", w.samples, w.channels});
  }
  for (const char* name : {"v_bgm01.mp3", "v_bgm02.mp3", "clear.mp3", "gameover.mp3"})
    files.push_back({name, Decode(name), 2});
  for (const File& f : files) {
    ASSERT_FALSE(f.samples.empty()) << f.name;
    Level l = Measure(f.samples, f.channels);
    for (int c = 0; c < f.channels; ++c) EXPECT_LT(std::fabs(l.dc[c]), 0.01) << f.name << " channel " << c;
    EXPECT_LE(l.peakDb, -1.0) << f.name;
  }
}

}  // namespace
