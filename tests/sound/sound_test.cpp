// CSound on the fake backend: the set-up steps and their messages, the silent
// state, playing as overlapping secondary segments, and the shutdown order.
#include "sound_fixture.h"

#include <filesystem>

#include <unistd.h>

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "platform_common.h"
#include "sound/sound.h"

namespace {

// Fixture that gives each test a fresh fake backend and two short square-wave WAV files. On
// teardown it checks that COM and the fake audio objects are back to zero, so every CSound made in
// a test body must be gone by then.
class CSoundTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // Both fakes are reset so that call logs and injected failures from an earlier test do not
        // carry over.
        fake::Reset();
        fake::ResetInputAudio();
        // Tests ask for "sound\\pshot.wav" with a backslash, yet the started file is Dir() +
        // "/sound/pshot.wav", so names are resolved under the test folder.
        WriteFile("sound/pshot.wav", SquareWav(50, 8000));
        WriteFile("sound/hit.wav", SquareWav(50, 8000));
    }
    void TearDown() override
    {
        // This runs after the test body, by which point any CSound declared in it has been
        // destroyed.
        EXPECT_EQ(PlatformComInitCount(), 0);
        EXPECT_EQ(fake::LiveAudioObjects(), 0);
        SoundTest::TearDown();
    }
    // A non-null handle for the constructor; nothing here dereferences it.
    HWND window = reinterpret_cast<HWND>(uintptr_t{1});
};

TEST_F(CSoundTest, SetUpMakesThePerformanceLoaderAndThreePaths)
{
    {
        // The inner scope makes the destructor run before ErrorLines() is read, so shutdown
        // messages are covered too.
        CSound sound(window);
        EXPECT_FALSE(sound.IsSilent());
        EXPECT_EQ(PlatformComInitCount(), 1);
        // The order: audio is initialised, the loader is pointed at the starting folder, then
        // three standard audio paths are made one after another.
        const std::vector<std::string> expected = {
            "InitAudio 1 64 63",
            "SetSearchDirectory " + Dir(),
            "CreateStandardAudioPath 6 64",
            "CreateStandardAudioPath 6 64",
            "CreateStandardAudioPath 6 64",
        };
        EXPECT_EQ(fake::AudioCalls(), expected);
    }
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(CSoundTest, EachFailingStepWritesItsOneMessageAndLeavesTheObjectSilent)
{
    struct Case {
        void (*arrange)();
        const char* message;
    };
    // Each case injects one failure at a different set-up step. The object must end up silent and
    // write exactly the listed message.
    const Case cases[] = {
        {[] { fake::Audio().performanceCreateResult = REGDB_E_CLASSNOTREG; },
         "CSound:DirectMusic Performanceの初期化に失敗しました\n"},
        {[] { fake::Audio().noAudioDevice = true; }, "DirectMusic InitAudioに失敗しました\n"},
        {[] { fake::Audio().loaderCreateResult = E_OUTOFMEMORY; }, "DirectMusic Loaderの初期化に失敗しました\n"},
        {[] { fake::Audio().failingAudioPath = 0; }, "DirectMusic AudioPath0の初期化に失敗しました\n"},
        {[] { fake::Audio().failingAudioPath = 1; }, "DirectMusic AudioPath1の初期化に失敗しました\n"},
        {[] { fake::Audio().failingAudioPath = 2; }, "DirectMusic AudioPath1の初期化に失敗しました\n"},
    };
    for (const Case& k : cases) {
        // error.log is removed and the fake is reset, so each case sees only its own failure and
        // its own message.
        unlink("error.log");
        fake::ResetInputAudio();
        k.arrange();
        {
            CSound sound(window);
            EXPECT_TRUE(sound.IsSilent()) << k.message;
            // A silent object returns 0 for any name and starts nothing, even for a file that does
            // not exist. A working object returns -1 for a missing file.
            EXPECT_EQ(sound.SoundPlayWavMulti("sound\\pshot.wav", 1), 0) << k.message;
            EXPECT_EQ(sound.SoundPlayWavMulti("sound\\missing.wav", 1), 0) << k.message;
            EXPECT_TRUE(fake::SoundsStarted().empty()) << k.message;
        }
        // Read after the scope ends, so a shutdown that follows a failed set-up must add no second
        // line.
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{k.message});
        // Shutdown after a failed set-up releases what was made and balances COM.
        EXPECT_EQ(PlatformComInitCount(), 0) << k.message;
        EXPECT_EQ(fake::LiveAudioObjects(), 0) << k.message;
    }
}

TEST_F(CSoundTest, EffectsPlayAsSecondarySegmentsOnTheSecondPath)
{
    struct Case {
        int loopcount;
        DWORD repeats;
    };
    // Loopcount n becomes n-1 segment repeats, and 0 means repeat forever. For example, 1 gives 0
    // repeats and 3 gives 2.
    const Case cases[] = {{1, 0}, {3, 2}, {0, DMUS_SEG_REPEAT_INFINITE}};
    CSound sound(window);
    for (const Case& k : cases)
        EXPECT_EQ(sound.SoundPlayWavMulti("sound\\pshot.wav", k.loopcount), 0);
    ASSERT_EQ(fake::SoundsStarted().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const fake::SoundStart& s = fake::SoundsStarted()[i];
        EXPECT_EQ(s.file, Dir() + "/sound/pshot.wav");
        EXPECT_EQ(s.repeats, cases[i].repeats) << "loopcount " << cases[i].loopcount;
        EXPECT_EQ(s.flags, DWORD{DMUS_SEGF_SECONDARY});
        // Index 1 is the second of the three paths made at set-up.
        EXPECT_EQ(s.audioPath, 1);
    }
}

TEST_F(CSoundTest, RepeatedFileIsLoadedOnceAndStartedEachTime)
{
    CSound sound(window);
    sound.SoundPlayWavMulti("sound\\hit.wav", 1);
    sound.SoundPlayWavMulti("sound\\hit.wav", 1);
    sound.SoundPlayWavMulti("sound\\pshot.wav", 1);
    EXPECT_EQ(fake::SoundsStarted().size(), 3u);
    // Three starts from two distinct files give only 2 reads, so hit.wav's loaded segment was
    // reused for its second start.
    EXPECT_EQ(fake::SoundFileReads(), 2);
}

TEST_F(CSoundTest, MissingFileLogsOnceAndTheNextPlayWorks)
{
    CSound sound(window);
    // On a working object a missing file returns -1 and logs the name as passed, but the object
    // stays usable.
    EXPECT_EQ(sound.SoundPlayWavMulti("sound\\none.wav", 1), -1);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"SoundPlayWavMulti WAV file:sound\\none.wav 読み込み失敗しました\n"});
    EXPECT_EQ(sound.SoundPlayWavMulti("sound\\hit.wav", 1), 0);
    EXPECT_EQ(fake::SoundsStarted().size(), 1u);
    EXPECT_FALSE(sound.IsSilent());
}

TEST_F(CSoundTest, OverlongFileNameFailsLikeAMissingFile)
{
    CSound sound(window);
    // The name is well over 260 characters. It is treated as a failed load, giving -1 and one
    // logged line, and later plays are unaffected.
    const std::string name = "sound\\" + std::string(400, 'a') + ".wav";
    EXPECT_EQ(sound.SoundPlayWavMulti(name.c_str(), 1), -1);
    EXPECT_EQ(ErrorLines().size(), 1u);
    EXPECT_EQ(sound.SoundPlayWavMulti("sound\\hit.wav", 1), 0);
}

TEST_F(CSoundTest, FilesAreFoundUnderTheStartingFolder)
{
    CSound sound(window);
    // The loader keeps the folder it was given, wherever the process goes later.
    ASSERT_EQ(chdir("sound"), 0);
    EXPECT_EQ(sound.SoundPlayWavMulti("sound\\hit.wav", 1), 0);
    ASSERT_EQ(chdir(".."), 0);
}

TEST_F(CSoundTest, ShutdownStopsEverythingBeforeClosingDown)
{
    {
        CSound sound(window);
        sound.SoundPlayWavMulti("sound\\hit.wav", 0);
        // The log is cleared so that only the destructor's calls remain to compare.
        fake::AudioCalls().clear();
    }
    const std::vector<std::string> expected = {"Stop all", "Stop segment " + Dir() + "/sound/hit.wav", "Stop all",
                                               "CloseDown"};
    EXPECT_EQ(fake::AudioCalls(), expected);
}

TEST_F(CSoundTest, ComStaysInitialisedWhileTheMusicPlayerStillHoldsIt)
{
    // This models an outside holder of COM. CSound must take the count to 2 and return it to 1,
    // not to 0.
    CoInitialize(nullptr); // the music player's own
    {
        CSound sound(window);
        EXPECT_EQ(PlatformComInitCount(), 2);
    }
    EXPECT_EQ(PlatformComInitCount(), 1);
    // Balances the test's own CoInitialize so that TearDown sees 0.
    CoUninitialize();
}

// Two set-up steps end it without a word: a working folder too long for the
// 260-character buffer, and a loader that refuses it as its search folder.
// Either way the later steps do not run and the object stays silent.
TEST_F(CSoundTest, SetUpStepsThatFailSilently)
{
    struct Case {
        const char* what;
        bool longFolder;
        bool searchCalled;
    };
    // The long case needs a real folder: two 150-character components under the start exceed the
    // 260-character buffer.
    const Case cases[] = {{"folder longer than 260 characters", true, false}, {"search folder refused", false, true}};
    char start[4096];
    // The start is saved because the first case changes into the deep folder.
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    for (const Case& k : cases) {
        unlink("error.log");
        fake::ResetInputAudio();
        if (k.longFolder) {
            const std::string deep = std::string(start) + "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
            ASSERT_TRUE(std::filesystem::create_directories(deep));
            ASSERT_EQ(chdir(deep.c_str()), 0);
        } else {
            fake::Audio().searchDirectoryResult = E_INVALIDARG;
        }
        {
            CSound sound(window);
            EXPECT_TRUE(sound.IsSilent()) << k.what;
            EXPECT_EQ(sound.SoundPlayWavMulti("sound\\pshot.wav", 1), 0) << k.what;
            EXPECT_TRUE(fake::SoundsStarted().empty()) << k.what;
            bool searched = false, pathMade = false;
            for (const std::string& c : fake::AudioCalls()) {
                // rfind(x, 0) == 0 is true when the call line begins with x.
                searched |= c.rfind("SetSearchDirectory", 0) == 0;
                pathMade |= c.rfind("CreateStandardAudioPath", 0) == 0;
            }
            EXPECT_EQ(searched, k.searchCalled) << k.what;
            EXPECT_FALSE(pathMade) << k.what << ": the audio paths come after";
        }
        // error.log is unlinked by relative name, so the working folder must be the test folder
        // again before ErrorLines() and the next case.
        ASSERT_EQ(chdir(start), 0);
        EXPECT_TRUE(ErrorLines().empty()) << k.what;
        EXPECT_EQ(PlatformComInitCount(), 0) << k.what;
        EXPECT_EQ(fake::LiveAudioObjects(), 0) << k.what;
    }
}

} // namespace
