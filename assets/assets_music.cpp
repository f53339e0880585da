// A small sequencer: eighth-note melody strings, chords per bar, bass and drum
// patterns rendered to stereo PCM, then encoded to MP3 with LAME. Looping tracks
// fold the tail of their last notes back into the start, so the end runs into
// the beginning without a seam.
#include "assets.hpp"
#include "assets_audio.hpp"

#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The music is a bed under the effects (which peak at -3 dBFS and sit about
// 10 dB above it in loudness): its loudest sample is at -6 dBFS, so music and
// one effect meet full scale only where their peaks coincide.
constexpr double kMusicPeak = 0.5;

struct Song {
  const char* file;
  int bpm;                 // chosen so a beat is a whole number of samples
  bool loop;
  const char* melody;      // one token per eighth: note ("C5", "Bb4", "G#5"), "-" hold, "." rest
  const char* chords;      // one chord per bar, notes joined by '+', bars by spaces
  int bassStyle;           // 0 calm quarters, 1 driving eighths, 2 long notes
  int drumStyle;           // 0 soft, 1 lively, 2 none
  int arpStyle;            // 0 sustained pad, 1 sixteenth arpeggio
};

int NoteParse(const std::string& tok) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int n = base[tok[0] - 'A'];
  size_t i = 1;
  if (tok[i] == '#') { ++n; ++i; }
  else if (tok[i] == 'b') { --n; ++i; }
  return n + 12 * (tok[i] - '0' + 1);
}

struct Mix {
  std::vector<float> l, r;
  void Add(size_t i, float v, double pan) {
    if (i >= l.size()) return;
    l[i] += float(v * (1 - pan));
    r[i] += float(v * (1 + pan));
  }
};

// One pitched note: shape, level and envelope per instrument.
void MixNote(Mix& m, double start, double len, int midi, int instrument, double gain) {
  double f = AudioMidiHz(midi);
  double a = 0.006, d = 0.12, s = 0.6, r = 0.12, pan = 0;
  if (instrument == 1) { d = 0.08; s = 0.5; r = 0.06; }              // bass
  if (instrument == 2) { a = 0.04; d = 0.3; s = 0.5; r = 0.3; pan = -0.3; }  // pad
  if (instrument == 3) { a = 0.003; d = 0.07; s = 0.0; r = 0.05; pan = 0.35; }  // arp
  size_t i0 = size_t(start * kAudioRate), n = size_t((len + r) * kAudioRate);
  for (size_t k = 0; k < n; ++k) {
    double t = double(k) / kAudioRate;
    double env = AudioAdsr(t, len, a, d, s, r);
    double v;
    if (instrument == 0) {  // lead: pulse with a gentle delayed vibrato
      double vib = 1 + 0.004 * std::min(1.0, t * 3) * std::sin(2 * M_PI * 5.5 * t);
      v = 0.55 * AudioWave(1, f * vib * t, 0.25) + 0.35 * AudioWave(2, f * vib * t);
    } else if (instrument == 1) {
      v = 0.8 * AudioWave(2, f * t) + 0.25 * AudioWave(1, f * t, 0.5);
    } else if (instrument == 2) {
      v = 0.5 * AudioWave(2, f * t) + 0.5 * AudioWave(2, f * 1.003 * t);
    } else {
      v = AudioWave(1, f * t, 0.125);
    }
    m.Add(i0 + k, float(v * env * gain), pan);
  }
}

void MixDrum(Mix& m, double start, int kind, double gain, AudioNoise& noise) {
  size_t i0 = size_t(start * kAudioRate);
  double len = kind == 0 ? 0.25 : (kind == 1 ? 0.18 : 0.05);
  for (size_t k = 0; k < size_t(len * kAudioRate); ++k) {
    double t = double(k) / kAudioRate;
    double v, pan = 0;
    if (kind == 0) {  // kick: a sine dropping in pitch
      double ph = 50 * t + (120.0 / 30) * (1 - std::exp(-30 * t));
      v = std::sin(2 * M_PI * ph) * std::exp(-t * 14);
    } else if (kind == 1) {  // snare: noise with a body tone
      v = 0.6 * noise.Next() * std::exp(-t * 22) + 0.4 * std::sin(2 * M_PI * 190 * t) * std::exp(-t * 30);
    } else {  // hat: bright short noise
      static float prev = 0;
      float nz = noise.Next();
      v = (nz - prev) * 0.5 * std::exp(-t * 80);
      prev = nz;
      pan = 0.25;
    }
    double fade = std::min(1.0, (len - t) / 0.005);  // never cut a drum off mid-swing
    m.Add(i0 + k, float(v * gain * fade), pan);
  }
}

std::vector<std::string> Tokens(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

void SongMelody(Mix& m, const Song& s, double eighth) {
  std::vector<std::string> tok = Tokens(s.melody);
  for (size_t i = 0; i < tok.size(); ++i) {
    if (tok[i] == "-" || tok[i] == ".") continue;
    size_t j = i + 1;
    while (j < tok.size() && tok[j] == "-") ++j;
    MixNote(m, i * eighth, (j - i) * eighth * 0.92, NoteParse(tok[i]), 0, 0.32);
  }
}

void SongBacking(Mix& m, const Song& s, double eighth) {
  std::vector<std::string> bars = Tokens(s.chords);
  AudioNoise noise;
  for (size_t b = 0; b < bars.size(); ++b) {
    std::vector<int> chord;
    std::stringstream ss(bars[b]);
    for (std::string n; std::getline(ss, n, '+');) chord.push_back(NoteParse(n));
    double t0 = b * 8 * eighth;
    int root = chord[0] - 12;
    if (s.arpStyle == 0) {
      for (int n : chord) MixNote(m, t0, 8 * eighth * 0.95, n, 2, 0.09);
    } else {
      for (int k = 0; k < 16; ++k)
        MixNote(m, t0 + k * eighth / 2, eighth * 0.4, chord[k % chord.size()] + 12, 3, 0.07);
    }
    for (int k = 0; k < 8; ++k) {
      if (s.bassStyle == 0 && k % 2 == 0)
        MixNote(m, t0 + k * eighth, eighth * 1.6, k == 4 ? root + 7 : root, 1, 0.3);
      if (s.bassStyle == 1)
        MixNote(m, t0 + k * eighth, eighth * 0.7, root + (k % 4 == 2 ? 12 : 0), 1, 0.3);
      if (s.bassStyle == 2 && k == 0) MixNote(m, t0, eighth * 7.5, root, 1, 0.3);
      if (s.drumStyle == 2) continue;
      double dg = s.drumStyle == 0 ? 0.6 : 1.0;
      if (k == 0 || k == 4 || (s.drumStyle == 1 && k == 5)) MixDrum(m, t0 + k * eighth, 0, 0.5 * dg, noise);
      if (k == 2 || k == 6) MixDrum(m, t0 + k * eighth, 1, 0.22 * dg, noise);
      MixDrum(m, t0 + k * eighth, 2, (k % 2 ? 0.12 : 0.2) * dg, noise);
      if (s.drumStyle == 1) MixDrum(m, t0 + (k + 0.5) * eighth, 2, 0.08, noise);
    }
    if (s.loop && b + 1 == bars.size())  // a snare roll leads back into the top
      for (int j = 0; j < 4; ++j) MixDrum(m, t0 + (6 + j * 0.5) * eighth, 1, 0.12 + 0.04 * j, noise);
  }
}

double SongLevel(const Mix& m, size_t from, size_t count, size_t period) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t k = (from + i) % period;
    sum += double(m.l[k]) * m.l[k] + double(m.r[k]) * m.r[k];
  }
  return std::sqrt(sum / count) + 1e-9;
}

// A loop's file starts a little before its first downbeat, inside the last bar's
// pickup, at the first point where the 50 ms either side have a similar level: the
// join then falls inside running music rather than against the downbeat's hit.
size_t SongLoopLead(const Mix& m, size_t length, size_t maxLead) {
  const size_t win = kAudioRate / 20, step = kAudioRate / 200;
  size_t best = 0;
  double bestRatio = 1e9;
  for (size_t lead = 0; lead <= maxLead; lead += step) {
    size_t cut = length - lead;
    double ratio = std::fabs(std::log(SongLevel(m, cut, win, length) /
                                      SongLevel(m, cut - win, win, length)));
    if (ratio < bestRatio) { bestRatio = ratio; best = lead; }
    if (ratio < std::log(1.25)) break;
  }
  return best;
}

// Renders the song; a looping song's tail (release, echo) is added onto its start.
std::vector<float> SongRender(const Song& s) {
  double eighth = 30.0 / s.bpm;
  size_t bars = Tokens(s.chords).size();
  size_t length = size_t(std::lround(bars * 8 * eighth * kAudioRate));
  size_t tail = size_t(2.0 * kAudioRate);
  Mix m{std::vector<float>(length + tail), std::vector<float>(length + tail)};
  SongMelody(m, s, eighth);
  SongBacking(m, s, eighth);
  // A short echo of everything on the right gives the mix some room.
  size_t delay = size_t(eighth * 1.5 * kAudioRate);
  std::vector<float> echo(m.l.size());
  for (size_t i = delay; i < m.l.size(); ++i) echo[i] = 0.22f * (m.l[i - delay] + m.r[i - delay]) * 0.5f;
  for (size_t i = 0; i < m.l.size(); ++i) m.r[i] += echo[i];
  size_t out = s.loop ? length : std::min(m.l.size(), length + size_t(1.5 * kAudioRate));
  if (s.loop)
    for (size_t i = 0; i < tail; ++i) { m.l[i] += m.l[length + i]; m.r[i] += m.r[length + i]; }
  size_t start = s.loop ? length - SongLoopLead(m, length, size_t(2 * eighth * kAudioRate)) : 0;
  std::vector<float> pcm(out * 2);
  for (size_t i = 0; i < out; ++i) {
    size_t k = (start + i) % out;
    pcm[2 * i] = m.l[k];
    pcm[2 * i + 1] = m.r[k];
  }
  if (s.loop) {
    // No fades: the loop must stay seamless (removing the mean is a constant shift).
    AudioRemoveDc(pcm, 2);
    AudioNormalise(pcm, kMusicPeak);
  } else {
    AudioFinish(pcm, 2, kMusicPeak, 30);
  }
  return pcm;
}

// CBR 160 kbit/s stereo with an Info frame (so decoders drop the encoder delay
// and padding) and no ID3 tag, so the bytes depend on the music alone.
bool SongEncode(const std::string& path, const std::vector<float>& pcm) {
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, kAudioRate);
  lame_set_out_samplerate(lame, kAudioRate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 160);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_quality(lame, 2);
  lame_set_VBR(lame, vbr_off);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) { lame_close(lame); return false; }
  size_t frames = pcm.size() / 2;
  std::vector<short> in(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i)
    in[i] = short(std::lround(std::max(-1.0f, std::min(1.0f, pcm[i])) * 32767.0f));
  std::vector<unsigned char> mp3(frames * 5 / 4 + 7200 + 16384);
  int n = lame_encode_buffer_interleaved(lame, in.data(), int(frames), mp3.data(), int(mp3.size()));
  int tail = n >= 0 ? lame_encode_flush(lame, mp3.data() + n, int(mp3.size()) - n) : -1;
  if (n < 0 || tail < 0) { lame_close(lame); return false; }
  mp3.resize(size_t(n + tail));
  unsigned char tag[2880];
  size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
  if (tagSize > 0 && tagSize <= mp3.size()) std::copy(tag, tag + tagSize, mp3.begin());
  lame_close(lame);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) { std::perror(path.c_str()); return false; }
  bool ok = std::fwrite(mp3.data(), 1, mp3.size(), f) == mp3.size();
  return std::fclose(f) == 0 && ok;
}

// Title and ranking: a calm, dreamy tune in F major, 16 bars at 105 BPM (36.6 s).
const Song kTitle = {
    "v_bgm01.mp3", 105, true,
    "A4 - C5 - F5 - E5 C5  D5 - - A4 F4 - A4 -  Bb4 - D5 - F5 - D5 Bb4  C5 - - - G4 - - . "
    "A4 - C5 - F5 - G5 A5  G5 - E5 - C5 - E5 -  F5 - D5 - Bb4 - D5 F5  E5 - - - - - . . "
    "F5 - A5 - G5 F5 E5 D5  D5 - - - F5 - D5 -  C5 - A4 - C5 - F5 -  E5 - G5 - E5 - C5 - "
    "D5 - F5 - A5 - G5 F5  F5 - D5 - Bb4 - C5 D5  E5 - C5 - G4 - Bb4 -  C5 - - - - - . .",
    "F3+A3+C4 D3+F3+A3 Bb2+D3+F3 C3+E3+G3 F3+A3+C4 A2+C3+E3 Bb2+D3+F3 C3+E3+G3 "
    "D3+F3+A3 Bb2+D3+F3 F3+A3+C4 C3+E3+G3 D3+F3+A3 Bb2+D3+F3 C3+E3+Bb3 C3+E3+G3",
    0, 0, 0};

// Stage: a lively A-minor chase, 20 bars at 150 BPM (32 s).
const Song kStage = {
    "v_bgm02.mp3", 150, true,
    "A4 C5 E5 A5 - G5 E5 C5  F5 - E5 - C5 - A4 -  B4 D5 G5 B5 - A5 G5 D5  E5 - - - B4 - . . "
    "A4 C5 E5 A5 - G5 E5 A5  C6 - A5 - F5 - C5 -  D5 - G5 - B5 - D6 -  B5 - G#5 - E5 - . . "
    "A5 - - F5 C5 - F5 A5  B5 - - G5 D5 - G5 B5  G5 - E5 - B4 - E5 G5  A5 - - - E5 - C5 - "
    "D5 F5 A5 - F5 D5 A4 -  B4 D5 G5 - D5 B4 G4 -  C5 E5 G5 C6 - G5 E5 C5  B4 - G#4 - E4 - B4 - "
    "C5 - E5 - A5 - G5 -  F5 - A5 - C6 - A5 -  G5 - B5 - D6 - B5 G5  A5 - - - E5 - G#5 -",
    "A3+C4+E4 F3+A3+C4 G3+B3+D4 E3+G3+B3 A3+C4+E4 F3+A3+C4 G3+B3+D4 E3+G#3+B3 "
    "F3+A3+C4 G3+B3+D4 E3+G3+B3 A3+C4+E4 D3+F3+A3 G3+B3+D4 C3+E3+G3 E3+G#3+B3 "
    "A3+C4+E4 F3+A3+C4 G3+B3+D4 A3+C4+E4",
    1, 1, 1};

// Ending: a short bright fanfare.
const Song kClear = {
    "clear.mp3", 140, false,
    "G4 C5 E5 G5 - E5 G5 -  C6 - - - B5 A5 G5 -  A5 B5 C6 D6 - B5 G5 -  C6 - - - - - - -",
    "C3+E3+G3 F3+A3+C4 G3+B3+D4 C3+E3+G3", 2, 1, 0};

// Game over: a slow falling minor phrase.
const Song kGameOver = {
    "gameover.mp3", 80, false,
    "E5 - D5 - C5 - B4 -  A4 - - - G#4 - - -  A4 - - - - - - .",
    "A3+C4+E4 E3+G#3+B3 A3+C4+E4", 2, 2, 0};

}  // namespace

bool AssetsMusic(const std::string& dir) {
  bool ok = true;
  for (const Song* s : {&kTitle, &kStage, &kClear, &kGameOver}) {
    if (!SongEncode(dir + "/" + s->file, SongRender(*s))) {
      std::fprintf(stderr, "cannot encode %s\n", s->file);
      ok = false;
    }
  }
  return ok;
}
