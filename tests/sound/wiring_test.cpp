// The game's start-up, window procedure and shutdown on the fake backend, as
// far as input, sound effects and music take part.
#include "sound_fixture.h"

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "input/input.h"
#include "platform_common.h"
#include "shell/main.h"
#include "sound/music.h"
#include "sound/sound.h"

namespace {

// Fixture that runs the whole game through WinMain on the fake backend, with fresh fake state for
// each test.
class WiringTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        fake::Reset();
        fake::ResetInputAudio();
    }
    // Runs until fake time passes now + limitMs. A ProcessExit thrown by the fake is caught and
    // its code returned like WinMain's result.
    int RunGame(DWORD limitMs)
    {
        fake::SetTimeLimit(fake::Now() + limitMs);
        // WinMain takes a writable char*, hence an array rather than a literal.
        char cmd[] = "";
        try {
            return WinMain(nullptr, nullptr, cmd, 1);
        } catch (const fake::ProcessExit& e) {
            return static_cast<int>(e.code);
        }
    }
};

TEST_F(WiringTest, GameBringsSoundMusicAndInputUpAndDownInBalance)
{
    WriteFile("music/f.mp3", "f");
    fake::AddController();
    bool sawRunning = false;
    // Fires 200 ms in, while the loop runs, to read the globals set up at start and to drive one
    // failed effect and one music play.
    fake::At(fake::Now() + 200, [&] {
        sawRunning = soundEffects != nullptr && !soundEffects->IsSilent() && musicPlayer.IsInitialized();
        EXPECT_EQ(soundEffects->SoundPlayWavMulti("sound\\none.wav", 1), -1);
        musicPlayer.Play("music\\f.mp3", 2);
    });
    // The window procedure hands WM_ACTIVATE to the input devices.
    fake::At(fake::Now() + 300, [] {
        fake::SetForeground(false);
        fake::Send(WM_ACTIVATE, WA_INACTIVE);
        EXPECT_FALSE(fake::Input().keyboard.acquired);
        EXPECT_FALSE(fake::Input().controllers[0].acquired);
        fake::SetForeground(true);
        fake::Send(WM_ACTIVATE, WA_ACTIVE);
        EXPECT_TRUE(fake::Input().keyboard.acquired);
    });
    // After exit, soundEffects must be null, COM balanced and no fake audio or input object alive.
    EXPECT_EQ(RunGame(3000), 0);
    EXPECT_TRUE(sawRunning);
    // Music events reached the player through the message loop: two plays.
    EXPECT_EQ(fake::MusicStartsFromBeginning(), 2);
    EXPECT_EQ(soundEffects, nullptr);
    EXPECT_EQ(PlatformComInitCount(), 0);
    EXPECT_EQ(fake::LiveAudioObjects(), 0);
    EXPECT_EQ(fake::LiveInputObjects(), 0);
}

TEST_F(WiringTest, NoAudioDeviceWritesOneMessageAndTheGameRunsOn)
{
    fake::Audio().noAudioDevice = true;
    EXPECT_EQ(RunGame(500), 0);
    int soundLines = 0;
    // Only the sound message is counted, since other parts of the game may log their own lines.
    for (const std::string& line : ErrorLines())
        soundLines += line == "DirectMusic InitAudioに失敗しました\n" ? 1 : 0;
    // The failure is reported exactly once while the game keeps running to its time limit.
    EXPECT_EQ(soundLines, 1);
    EXPECT_EQ(PlatformComInitCount(), 0);
    EXPECT_EQ(fake::LiveAudioObjects(), 0);
}

} // namespace
