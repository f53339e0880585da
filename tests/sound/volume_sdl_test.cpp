// The player's volumes from options.ini on the real mixer, heard through SDL's
// disk audio driver: 0 is silence, 50 half the level, and a missing or damaged
// file plays at full level as designed. Effects and music are measured apart.
#include "sound_fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform_common.h"
#include "sound/music.h"
#include "sound/sound.h"

namespace {

// The loudest sample of a raw s16 stereo file.
int Peak(const std::string& raw)
{
    int peak = 0;
    for (size_t i = 0; i + 2 <= raw.size(); i += 2) {
        int16_t v;
        std::memcpy(&v, raw.data() + i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

struct VolumeCase {
    const char* name;
    const char* options;  // nullptr: no options.ini
    int effectsPercent, musicPercent;  // the level expected to be heard
};

void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

const VolumeCase kCases[] = {
    {"BothSilent", "WINDOWSCALE 1\nSMOOTH 0\nMUSICVOLUME 0\nSEVOLUME 0\n", 0, 0},
    {"EffectsOnly", "WINDOWSCALE 1\nSMOOTH 0\nMUSICVOLUME 0\nSEVOLUME 100\n", 100, 0},
    {"MusicOnly", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 100\nSEVOLUME 0\n", 0, 100},
    {"Half", "WINDOWSCALE 1\nSMOOTH 0\nMUSICVOLUME 50\nSEVOLUME 50\n", 50, 50},
    {"NoFile", nullptr, 100, 100},
    {"DamagedIsFull", "MUSICVOLUME 0\nSEVOLUME 0\n", 100, 100},
};

constexpr int kEffectAmplitude = 8000;
constexpr int kMusicAmplitude = 4000;

class VolumeSdlTest : public SoundTest, public ::testing::WithParamInterface<VolumeCase> {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        WriteFile("sound/beep.wav", SquareWav(100, kEffectAmplitude));
        WriteFile("music/f.wav", SquareWav(200, kMusicAmplitude));
    }
    void TearDown() override
    {
        EXPECT_EQ(PlatformComInitCount(), 0);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        SoundTest::TearDown();
    }
    // What a level sounds like: full level scaled by the volume, within the
    // mixer's rounding.
    static void ExpectLevel(int peak, int amplitude, int percent)
    {
        if (percent == 0) {
            EXPECT_EQ(peak, 0);
            return;
        }
        const int expected = amplitude * percent / 100;
        EXPECT_NEAR(peak, expected, expected / 50 + 2);
    }

    // The disk driver writes in real time (slower on a busy machine): waits
    // (bounded) until the file holds 600 ms, well past the 200 ms sounds.
    static void WaitForOutput(const std::string& name)
    {
        const Uint32 end = SDL_GetTicks() + 10000;
        while (ReadFile(name).size() < 44100u * 4 * 6 / 10 && SDL_GetTicks() < end)
            SDL_Delay(20);
    }

    HWND window = reinterpret_cast<HWND>(uintptr_t{1});
};

TEST_P(VolumeSdlTest, EffectsAndMusicPlayAtTheChosenLevel)
{
    const VolumeCase& c = GetParam();
    if (c.options != nullptr)
        WriteFile("options.ini", c.options);

    setenv("SDL_DISKAUDIOFILE", (Dir() + "/effects.raw").c_str(), 1);
    {
        CSound sound(window);
        ASSERT_FALSE(sound.IsSilent());
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\beep.wav", 1), 0);
        WaitForOutput("effects.raw");
    }
    const std::string effects = ReadFile("effects.raw");
    ASSERT_GE(effects.size(), 44100u * 4 * 6 / 10) << "the effect's time was written";
    ExpectLevel(Peak(effects), kEffectAmplitude, c.effectsPercent);

    setenv("SDL_DISKAUDIOFILE", (Dir() + "/music.raw").c_str(), 1);
    {
        CMP3Play player;
        ASSERT_EQ(player.Init(window), S_OK);
        ASSERT_EQ(player.Play("music\\f.wav", 1), S_OK);
        WaitForOutput("music.raw");
        player.Uninit();
    }
    const std::string music = ReadFile("music.raw");
    ASSERT_GE(music.size(), 44100u * 4 * 6 / 10) << "the track's time was written";
    ExpectLevel(Peak(music), kMusicAmplitude, c.musicPercent);
    EXPECT_TRUE(ErrorLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Options, VolumeSdlTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
