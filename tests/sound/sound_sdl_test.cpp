// The real backend's sound effects and music, heard through SDL's disk audio
// driver: each test's mixed output lands in its own folder and is measured.
// The driver runs in real time, so waits are bounded and checks are tolerant.
#include "sound_fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lame/lame.h>

#include <cmath>

#include "platform_common.h"
#include "sdl_audio.h"
#include "wav_check.h"
#include "sound/music.h"
#include "sound/sound.h"

namespace {

constexpr int kRate = 44100;
constexpr int kQuiet = 100;

// What the output file says: peak level and where sound was heard.
struct Heard {
    int peak = 0;
    int frames = 0;          // frames louder than kQuiet
    int first = -1, last = -1; // first and last such frame
    std::vector<int16_t> left;
    double SpanMs() const { return first < 0 ? 0 : (last - first + 1) * 1000.0 / kRate; }
};

Heard Listen(const std::string& raw)
{
    Heard h;
    const size_t frames = raw.size() / 4;
    h.left.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        int16_t v;
        std::memcpy(&v, raw.data() + i * 4, 2);
        h.left[i] = v;
        const int level = std::abs(static_cast<int>(v));
        h.peak = std::max(h.peak, level);
        if (level > kQuiet) {
            ++h.frames;
            if (h.first < 0)
                h.first = static_cast<int>(i);
            h.last = static_cast<int>(i);
        }
    }
    return h;
}

// Longest run of frames between the first and the last sound in which both
// channels stay within level of zero: a gap, where the music has none.
int LongestQuietRun(const std::string& raw, int level)
{
    const size_t frames = raw.size() / 4;
    std::vector<int16_t> x(frames * 2);
    std::memcpy(x.data(), raw.data(), frames * 4);
    auto quiet = [&](size_t i) { return std::abs(x[2 * i]) <= level && std::abs(x[2 * i + 1]) <= level; };
    size_t first = 0, last = frames;
    while (first < frames && quiet(first))
        ++first;
    while (last > first && quiet(last - 1))
        --last;
    int longest = 0, run = 0;
    for (size_t i = first; i < last; ++i) {
        run = quiet(i) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A stereo 441 Hz sine of whole periods, encoded as the asset generator does
// (CBR with an Info frame that records the encoder's delay and padding).
std::string ToneMp3(int milliseconds, int amplitude)
{
    const int frames = 44100 * milliseconds / 1000;
    std::vector<short> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
        pcm[2 * i] = pcm[2 * i + 1] =
            static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * 441.0 * i / 44100.0)));
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_out_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 160);
    lame_set_VBR(lame, vbr_off);
    lame_set_bWriteVbrTag(lame, 1);
    lame_init_params(lame);
    std::vector<unsigned char> mp3(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    const int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    const int tail = lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
    mp3.resize(static_cast<size_t>(n + tail));
    unsigned char tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    std::copy(tag, tag + tagSize, mp3.begin());
    lame_close(lame);
    return std::string(mp3.begin(), mp3.end());
}

// Waits until no effect channel plays. The disk driver sleeps a whole
// buffer's time after writing each buffer, so its sound runs slower than real
// time by every late wake-up of its thread: on a loaded machine a second of
// sound took more than the 5 s this once allowed. The bound only keeps a
// broken build from hanging.
void WaitForChannels()
{
    const Uint32 end = SDL_GetTicks() + 60000;
    while (Mix_Playing(-1) > 0 && SDL_GetTicks() < end)
        SDL_Delay(10);
    SDL_Delay(60); // the last buffer reaches the file
}

class SoundSdlTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() + "/out.raw").c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        WriteFile("sound/beep.wav", SquareWav(100, 8000));
    }
    void TearDown() override
    {
        EXPECT_EQ(PlatformComInitCount(), 0);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        SoundTest::TearDown();
    }
    // Output so far; call after the audio device has been closed.
    Heard Output() { return Listen(ReadFile("out.raw")); }

    HWND window = reinterpret_cast<HWND>(uintptr_t{1});
};

TEST_F(SoundSdlTest, TwoPlaysOfOneFileOverlap)
{
    // A second long: the two plays overlap however late a busy machine
    // wakes this thread for the second.
    WriteFile("sound/long.wav", SquareWav(1000, 8000));
    {
        CSound sound(window);
        ASSERT_FALSE(sound.IsSilent());
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\long.wav", 1), 0);
        SDL_Delay(50);
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\long.wav", 1), 0);
        WaitForChannels();
    }
    const Heard h = Output();
    // Louder where both sound: the second began while the first played.
    EXPECT_GT(h.peak, 8000 * 16 / 10);
    // The output says where the second began: the level doubles at the first
    // frame where the two square waves (100-frame period) agree, at most half
    // a period after it. The second is heard to a second after it began, and
    // the first is not cut short by it. (The time
    // between the plays is this thread's sleep, which a busy machine
    // stretches: it is read from the output, not assumed.)
    int both = -1;
    for (size_t i = 0; i < h.left.size() && both < 0; ++i)
        if (std::abs(static_cast<int>(h.left[i])) > 8000 * 16 / 10)
            both = static_cast<int>(i);
    ASSERT_GE(both, 0);
    EXPECT_NEAR(h.last + 1 - both, kRate, 50);
    EXPECT_GE(h.last + 1 - h.first, kRate);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SoundSdlTest, LoopCountPlaysTheSoundThatManyTimes)
{
    struct Case {
        int loopcount;
        int plays;
    };
    for (const Case& k : {Case{1, 1}, Case{3, 3}}) {
        setenv("SDL_DISKAUDIOFILE", (Dir() + "/loop" + std::to_string(k.loopcount) + ".raw").c_str(), 1);
        {
            CSound sound(window);
            EXPECT_EQ(sound.SoundPlayWavMulti("sound\\beep.wav", k.loopcount), 0);
            WaitForChannels();
        }
        const Heard h = Listen(ReadFile("loop" + std::to_string(k.loopcount) + ".raw"));
        EXPECT_NEAR(h.frames, 4410 * k.plays, 50) << "loopcount " << k.loopcount;
        EXPECT_LT(h.peak, 8000 + 50) << "loopcount " << k.loopcount;
    }
}

TEST_F(SoundSdlTest, ManySoundsAtOnceAreAllStarted)
{
    {
        CSound sound(window);
        // More than the first channel count: the mixer grows instead of dropping.
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(sound.SoundPlayWavMulti("sound\\beep.wav", 0), 0);
        EXPECT_GE(Mix_Playing(-1), 80);
    }
}

TEST_F(SoundSdlTest, MissingFileReturnsMinusOneOnceAndTheNextPlayIsHeard)
{
    {
        CSound sound(window);
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\none.wav", 1), -1);
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\beep.wav", 1), 0);
        WaitForChannels();
    }
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"SoundPlayWavMulti WAV file:sound\\none.wav 読み込み失敗しました\n"});
    EXPECT_NEAR(Output().frames, 4410, 50);
}

TEST_F(SoundSdlTest, NoAudioDeviceGivesOneMessageAndSilentPlays)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        CSound sound(window);
        EXPECT_TRUE(sound.IsSilent());
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\beep.wav", 1), 0);
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\none.wav", 1), 0);
    }
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"DirectMusic InitAudioに失敗しました\n"});
}

// A web page decodes sound only after the load has answered, so its loader
// asks qzplat::SoundDecodable first: a file the mixer here cannot decode must
// fail there too (and not play as silence), and one it plays must load.
TEST_F(SoundSdlTest, TheWebLoadersSoundCheckAgreesWithTheMixer)
{
    ASSERT_TRUE(sdlplat::AudioAcquire());
    const std::string good = SquareWav(20, 8000);
    auto with = [&](size_t at, const std::string& bytes) { return std::string(good).replace(at, bytes.size(), bytes); };
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"whole", good, true},
        {"data cut short", good.substr(0, 44 + 100), true},
        {"a chunk before the format", good.substr(0, 12) + "LIST" + std::string("\x04\0\0\0abcd", 8) + good.substr(12), true},
        {"8-bit", with(32, std::string("\x01\0\x08\0", 4)), true},
        {"empty", std::string(), false},
        {"no sound at all", "text, not a sound file, long enough to look at", false},
        {"RIFF of another kind", with(8, "AVI "), false},
        {"no format chunk", with(12, "junk"), false},
        {"unknown sample format", with(20, "\x34\x12"), false},
        {"no channels", with(22, std::string(2, '\0')), false},
        {"no rate", with(24, std::string(4, '\0')), false},
        {"12-bit", with(34, std::string("\x0c\0", 2)), false},
        {"64-bit float", with(20, "\x03").replace(32, 4, std::string("\x08\0\x40\0", 4)), false},
        {"A-law of 16 bits", with(20, "\x06"), false},
        {"blocks longer than a frame", with(32, std::string("\x04\0", 2)), false},
        {"no blocks", with(32, std::string(2, '\0')), false},
        {"no data chunk", good.substr(0, 36), false},
        {"cut in the format", good.substr(0, 30), false},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        Mix_Chunk* chunk = c.bytes.empty() ? nullptr
                                           : Mix_LoadWAV_RW(SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size())), 1);
        EXPECT_EQ(chunk != nullptr, c.decodes) << c.name << ": the mixer";
        if (chunk != nullptr)
            Mix_FreeChunk(chunk);
        EXPECT_EQ(qzplat::SoundDecodable(bytes, c.bytes.size()), c.decodes) << c.name;
    }
    sdlplat::AudioRelease();
}

class MusicSdlTest : public SoundSdlTest {
protected:
    void SetUp() override
    {
        SoundSdlTest::SetUp();
        WriteFile("music/f.wav", SquareWav(200, 4000));
        WriteFile("music/g.wav", SquareWav(200, 12000));
    }
    void TearDown() override
    {
        player.Uninit();
        SoundSdlTest::TearDown();
    }
    // The message loop for ms of real time; returns how many music event
    // messages arrived (each handed to the player).
    int RunFor(Uint32 ms, int stopAfter = -1)
    {
        int events = 0;
        const Uint32 end = SDL_GetTicks() + ms;
        MSG msg;
        while (SDL_GetTicks() < end && events != stopAfter) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == kMusicEventMessage) {
                ++events;
                player.HandleMediaEvent();
            }
        }
        return events;
    }
    // Runs the message loop until the track has played out (bounded: the disk
    // driver runs in real time at best), then lets the last buffer reach the
    // file. The end is announced before it is heard, so the last event alone
    // does not mean the track has been heard to its end.
    void RunUntilTheMusicEnds()
    {
        const Uint32 end = SDL_GetTicks() + 5000;
        while (sdlplat::MusicIsPlaying() && SDL_GetTicks() < end)
            RunFor(10);
        SDL_Delay(60);
    }
    CMP3Play player;
};

TEST_F(MusicSdlTest, TrackPlaysTheAskedNumberOfTimes)
{
    struct Case {
        int loopcount;
        int plays;
    };
    for (const Case& k : {Case{1, 1}, Case{3, 3}}) {
        const std::string out = Dir() + "/music" + std::to_string(k.loopcount) + ".raw";
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        CMP3Play p;
        std::swap(p, player);
        ASSERT_EQ(player.Init(window), S_OK);
        ASSERT_EQ(player.Play("music\\f.wav", k.loopcount), S_OK);
        EXPECT_EQ(RunFor(5000, k.plays), k.plays) << "loopcount " << k.loopcount;
        // No further play follows the last one.
        EXPECT_EQ(RunFor(300), 0) << "loopcount " << k.loopcount;
        RunUntilTheMusicEnds();
        EXPECT_FALSE(sdlplat::MusicIsPlaying()) << "loopcount " << k.loopcount;
        player.Uninit();
        // The performance-less player closed the device with its graph.
        EXPECT_NEAR(Listen(ReadFile(out)).frames, 8820 * k.plays, 8820 * k.plays / 50) << "loopcount " << k.loopcount;
    }
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicSdlTest, EndlessTrackKeepsPlaying)
{
    ASSERT_EQ(player.Init(window), S_OK);
    ASSERT_EQ(player.Play("music\\f.wav", 0), S_OK);
    EXPECT_EQ(RunFor(5000, 3), 3);
    EXPECT_TRUE(sdlplat::MusicIsPlaying());
}

// Stop holds the track where it is and Play goes on from there: the output
// has one track's worth of sound in all, split by the silence of the stop, and
// the end of the track arrives once. (The track is longer than the time by
// which its end is announced early, so the stop comes before that notice.)
TEST_F(MusicSdlTest, StopThenPlayResumesWhereTheTrackStood)
{
    WriteFile("music/long.wav", SquareWav(1000, 4000));
    ASSERT_EQ(player.Init(window), S_OK);
    ASSERT_EQ(player.Play("music\\long.wav", 1), S_OK);
    RunFor(80);
    ASSERT_EQ(player.Stop(), S_OK);
    EXPECT_EQ(RunFor(400), 0) << "a stopped track does not end";
    EXPECT_FALSE(sdlplat::MusicIsPlaying());
    ASSERT_EQ(player.Play(), S_OK);
    EXPECT_EQ(RunFor(5000, 1), 1);
    EXPECT_EQ(RunFor(500), 0);
    RunUntilTheMusicEnds();
    player.Uninit();
    const Heard h = Output();
    // 1 s of track: 44100 loud frames, not the 80 ms before the stop again.
    EXPECT_NEAR(h.frames, 44100, 44100 / 50);
    // The stop's silence lies between the first and the last sound.
    EXPECT_GT(h.SpanMs(), 1000 + 250);
    EXPECT_TRUE(ErrorLines().empty());
}

// The pause's Stop can come after the early end notice was posted and before
// the game answers it: the answer (a rewind and a run) then comes while the
// game is paused. Nothing plays in the pause, and after it the pass plays to
// its end before the next one: two whole passes in all.
TEST_F(MusicSdlTest, AnEndNoticeAnsweredInAPauseWaitsForThePauseToEnd)
{
    WriteFile("music/long.wav", SquareWav(1000, 4000));
    ASSERT_EQ(player.Init(window), S_OK);
    ASSERT_EQ(player.Play("music\\long.wav", 2), S_OK);
    // The notice comes (half a second before the end); the game has not
    // handled it yet when the pause stops the track.
    MSG msg;
    bool posted = false;
    for (const Uint32 end = SDL_GetTicks() + 5000; !posted && SDL_GetTicks() < end;)
        posted = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == kMusicEventMessage;
    ASSERT_TRUE(posted);
    ASSERT_EQ(player.Stop(), S_OK);
    player.HandleMediaEvent();
    // Paused: nothing plays and nothing ends.
    EXPECT_EQ(RunFor(400), 0);
    EXPECT_FALSE(sdlplat::MusicIsPlaying());
    // Play goes on: the rest of the first pass, then the second.
    ASSERT_EQ(player.Play(), S_OK);
    EXPECT_EQ(RunFor(5000, 2), 2);
    EXPECT_EQ(RunFor(500), 0);
    RunUntilTheMusicEnds();
    player.Uninit();
    const Heard h = Output();
    EXPECT_NEAR(h.frames, 2 * 44100, 2 * 44100 / 50);
    // The pause's silence lies between the first and the last sound.
    EXPECT_GT(h.SpanMs(), 2000 + 300);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicSdlTest, NewTrackCutsTheOldOneAtOnce)
{
    // As in the game, the effects keep the device open while tracks change.
    auto effects = std::make_unique<CSound>(window);
    ASSERT_EQ(player.Init(window), S_OK);
    ASSERT_EQ(player.Play("music\\f.wav", 0), S_OK);
    RunFor(100);
    ASSERT_EQ(player.Play("music\\g.wav", 0), S_OK);
    RunFor(300);
    player.Uninit();
    effects.reset();
    const Heard h = Output();
    int lastF = -1, firstG = -1;
    for (size_t i = 0; i < h.left.size(); ++i) {
        const int level = std::abs(static_cast<int>(h.left[i]));
        if (level > 3000 && level < 5000)
            lastF = static_cast<int>(i);
        if (level > 11000 && firstG < 0)
            firstG = static_cast<int>(i);
    }
    ASSERT_GE(lastF, 0);
    ASSERT_GE(firstG, 0);
    // g starts where f stops: nothing of f after g's first sample.
    EXPECT_LT(lastF, firstG);
}

// A graph torn down mid-track posts nothing afterwards: not its end notice
// (due 500 ms before the end of this 1 s track) and nothing from the teardown.
TEST_F(MusicSdlTest, TornDownGraphPostsNothing)
{
    WriteFile("music/long.wav", SquareWav(1000, 4000));
    ASSERT_EQ(player.Init(window), S_OK);
    ASSERT_EQ(player.Play("music\\long.wav", 0), S_OK);
    RunFor(50);
    player.Cleanup();
    EXPECT_EQ(RunFor(1200), 0);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicSdlTest, GraphWithoutNotifyWindowQueuesTheEventButPostsNothing)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<LPVOID*>(&graph)),
              S_OK);
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
    std::u16string name = u"music\\f.wav";
    ASSERT_EQ(graph->RenderFile(name.c_str(), nullptr), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    long code = 0;
    LONG_PTR p1, p2;
    int posted = 0;
    HRESULT got = E_ABORT;
    for (int i = 0; i < 100 && got == E_ABORT; ++i) {
        posted += RunFor(50);
        got = events->GetEvent(&code, &p1, &p2, 0);
    }
    EXPECT_EQ(got, S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(posted + RunFor(100), 0);
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    events->Release();
    control->Release();
    graph->Release();
    CoUninitialize();
}

TEST_F(MusicSdlTest, MissingFileLogsItsNameAndCode)
{
    ASSERT_EQ(player.Init(window), S_OK);
    EXPECT_EQ(player.Play("music\\none.mp3", 1), HRESULT_FILE_NOT_FOUND);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"CMP3Play::Play(const char* filename, int loopcount): "
                                                     "Load(music\\none.mp3)失敗\tエラーコード:80070002\n"});
}

// A repeated track runs from its last sample straight into its first: the
// answer to each end-of-track event lands before the end is heard. An MP3
// (decoded without its encoder delay and padding) and a WAV, both continuous
// signals, so any silence in the output is a gap.
TEST_F(MusicSdlTest, RepeatsJoinWithoutSilence)
{
    WriteFile("music/tone.mp3", ToneMp3(500, 12000));
    WriteFile("music/square.wav", SquareWav(500, 4000));
    for (const char* file : {"tone.mp3", "square.wav"}) {
        const std::string out = Dir() + "/" + file + ".raw";
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        CMP3Play p;
        std::swap(p, player);
        ASSERT_EQ(player.Init(window), S_OK);
        ASSERT_EQ(player.Play((std::string("music\\") + file).c_str(), 3), S_OK);
        EXPECT_EQ(RunFor(8000, 3), 3) << file;
        EXPECT_EQ(RunFor(600), 0) << file;
        RunUntilTheMusicEnds();
        player.Uninit();
        const std::string raw = ReadFile(std::string(file) + ".raw");
        // No gap of more than 2 ms (88 frames) anywhere between the first and last sound.
        EXPECT_LE(LongestQuietRun(raw, 30), 88) << file;
        // Three passes back to back, no more, no less.
        const Heard h = Listen(raw);
        EXPECT_NEAR(h.last - h.first + 1, 3 * 22050, 3 * 22050 / 100) << file;
    }
    EXPECT_TRUE(ErrorLines().empty());
}

// Effects started in one frame over the music add up beyond full scale; the
// mix turns them down instead of clipping, and stays exact while it fits.
TEST_F(MusicSdlTest, EffectsStartedTogetherOverTheMusicDoNotClip)
{
    struct Case {
        int effects;
        int amplitude;
        int peakAtLeast, peakAtMost;
    };
    // Music at 8000: one effect of 8000 fits exactly (16000); eight of 30000 are
    // far beyond full scale and come out at -1 dBFS (29204) at most, still loud.
    for (const Case& k : {Case{1, 8000, 15900, 16100}, Case{8, 30000, 26000, 29204}}) {
        const std::string name = "fx" + std::to_string(k.effects);
        setenv("SDL_DISKAUDIOFILE", (Dir() + "/" + name + ".raw").c_str(), 1);
        WriteFile("sound/" + name + ".wav", SquareWav(300, k.amplitude));
        WriteFile("music/bed.wav", SquareWav(1000, 8000));
        {
            CSound sound(window);
            CMP3Play p;
            std::swap(p, player);
            ASSERT_EQ(player.Init(window), S_OK);
            ASSERT_EQ(player.Play("music\\bed.wav", 0), S_OK);
            RunFor(100);
            for (int i = 0; i < k.effects; ++i)
                EXPECT_EQ(sound.SoundPlayWavMulti(("sound\\" + name + ".wav").c_str(), 1), 0);
            RunFor(500);
            player.Uninit();
        }
        const Heard h = Listen(ReadFile(name + ".raw"));
        EXPECT_GE(h.peak, k.peakAtLeast) << k.effects << " effects";
        EXPECT_LE(h.peak, k.peakAtMost) << k.effects << " effects";
    }
}

// The master volumes scale what is heard, music and effects each on its own
// (set while the device is open, as the player's settings are).
TEST_F(MusicSdlTest, MasterVolumesScaleMusicAndEffects)
{
    struct Case {
        int music, effects;
    };
    WriteFile("sound/fx.wav", SquareWav(300, 8000));
    WriteFile("music/bed.wav", SquareWav(300, 4000));
    for (const Case& k : {Case{100, 100}, Case{50, 25}, Case{0, 100}}) {
        const std::string name = "v" + std::to_string(k.music) + "_" + std::to_string(k.effects);
        setenv("SDL_DISKAUDIOFILE", (Dir() + "/" + name + "_music.raw").c_str(), 1);
        {
            CMP3Play p;
            std::swap(p, player);
            ASSERT_EQ(player.Init(window), S_OK);
            ASSERT_EQ(player.Play("music\\bed.wav", 1), S_OK);
            sdlplat::AudioSetMusicVolume(k.music);
            EXPECT_EQ(sdlplat::AudioMusicVolume(), k.music);
            EXPECT_EQ(RunFor(5000, 1), 1);
            RunUntilTheMusicEnds();
            player.Uninit();
        }
        setenv("SDL_DISKAUDIOFILE", (Dir() + "/" + name + "_fx.raw").c_str(), 1);
        {
            CSound sound(window);
            sdlplat::AudioSetEffectsVolume(k.effects);
            EXPECT_EQ(sdlplat::AudioEffectsVolume(), k.effects);
            EXPECT_EQ(sound.SoundPlayWavMulti("sound\\fx.wav", 1), 0);
            WaitForChannels();
        }
        sdlplat::AudioSetMusicVolume(100);
        sdlplat::AudioSetEffectsVolume(100);
        EXPECT_NEAR(Listen(ReadFile(name + "_music.raw")).peak, 4000 * k.music / 100, 60) << name;
        EXPECT_NEAR(Listen(ReadFile(name + "_fx.raw")).peak, 8000 * k.effects / 100, 60) << name;
    }
}

} // namespace
