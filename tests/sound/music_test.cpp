// CMP3Play on the fake backend: tracks play on the virtual clock, and the
// end-of-track message drives the loop counting.
#include "sound_fixture.h"

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "platform_common.h"
#include "shell/main.h"
#include "sound/music.h"

namespace {

// One track lasts 1000 ms on the virtual clock; the durations below are multiples of it.
constexpr DWORD kTrackMs = 1000;

class MusicTest : public SoundTest {
protected:
    // The fake is keyed by slash paths, while Play is given backslash paths, as "music\\f.mp3"
    // below shows.
    void SetUp() override
    {
        SoundTest::SetUp();
        fake::Reset();
        fake::ResetInputAudio();
        WriteFile("music/f.mp3", "f");
        WriteFile("music/g.mp3", "g");
        fake::Audio().trackLengths["music/f.mp3"] = kTrackMs;
        fake::Audio().trackLengths["music/g.mp3"] = kTrackMs;
    }
    void TearDown() override
    {
        player.Uninit();
        // Uninit must undo each COM initialisation and release every audio object.
        EXPECT_EQ(PlatformComInitCount(), 0);
        EXPECT_EQ(fake::LiveAudioObjects(), 0);
        SoundTest::TearDown();
    }

    // The message loop on the virtual clock for ms milliseconds; music
    // events go to the player as the window procedure hands them on.
    void RunFor(DWORD ms)
    {
        // Nothing in this loop advances the clock, so the fake's PeekMessageA moves it on.
        // Messages other than the music event are dropped.
        const DWORD end = fake::Now() + ms;
        MSG msg;
        while (fake::Now() < end)
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == kMusicEventMessage)
                player.HandleMediaEvent();
    }
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : fake::MusicCalls())
            n += c == call ? 1 : 0;
        return n;
    }

    CMP3Play player;
    // The value 1 is what the recorded SetNotifyWindow call shows as the window.
    HWND window = reinterpret_cast<HWND>(uintptr_t{1});
};

TEST_F(MusicTest, InitBuildsAnEmptyGraphThatNotifiesTheWindow)
{
    EXPECT_EQ(player.Init(window), S_OK);
    EXPECT_TRUE(player.IsInitialized());
    // Init makes exactly one call on the graph and initialises COM once.
    EXPECT_EQ(fake::MusicCalls(), std::vector<std::string>{"SetNotifyWindow 1 32769"});
    EXPECT_EQ(PlatformComInitCount(), 1);
}

TEST_F(MusicTest, LoopCountDecidesHowOftenTheTrackPlays)
{
    struct Case {
        int loopcount;
        int starts;
        bool playingAfter;
    };
    // 5.5 track lengths of time: enough for three plays, not for six.
    const Case cases[] = {{1, 1, false}, {3, 3, false}, {0, 6, true}, {-2, 6, true}};
    for (const Case& k : cases) {
        fake::ResetInputAudio();
        fake::Audio().trackLengths["music/f.mp3"] = kTrackMs;
        CMP3Play p;
        // player becomes a fresh object for each case; the previous one moves into p and is
        // destroyed at the end of the iteration.
        std::swap(p, player);
        ASSERT_EQ(player.Init(window), S_OK);
        EXPECT_EQ(player.Play("music\\f.mp3", k.loopcount), S_OK);
        RunFor(kTrackMs * 11 / 2);
        EXPECT_EQ(fake::MusicStartsFromBeginning(), k.starts) << "loopcount " << k.loopcount;
        EXPECT_EQ(fake::MusicPlaying().empty(), !k.playingAfter) << "loopcount " << k.loopcount;
        player.Uninit();
    }
    // No case writes an error line.
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicTest, RepeatsRewindBetweenPlaysAndTheLastPlayStops)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 3);
    RunFor(kTrackMs * 4);
    // Three plays in 4000 ms: a Run for each, a rewind to 0 between them (two), and a Stop after
    // the third end.
    EXPECT_EQ(Count("SetPositions 0"), 2);
    EXPECT_EQ(Count("Run"), 3);
    EXPECT_EQ(fake::MusicCalls().back(), "Stop");
}

TEST_F(MusicTest, NewTrackReplacesThePlayingOneAtOnce)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 0);
    RunFor(kTrackMs / 2);
    EXPECT_EQ(player.Play("music\\g.mp3", 0), S_OK);
    EXPECT_EQ(fake::MusicPlaying(), "music/g.mp3");
    // The old graph went before the new one was built.
    const auto& calls = fake::MusicCalls();
    // The iterators are compared by position: the old graph's Release comes before g's RenderFile.
    const auto released = std::find(calls.begin(), calls.end(), "Release");
    const auto rendered = std::find(calls.begin(), calls.end(), "RenderFile music/g.mp3");
    EXPECT_LT(released, rendered);
    RunFor(kTrackMs * 3 / 2);
    EXPECT_EQ(fake::MusicPlaying(), "music/g.mp3");
    EXPECT_EQ(fake::MusicStartsFromBeginning(), 2);
}

TEST_F(MusicTest, MissingFileLogsTheLoadLineAndSilenceFollows)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 0);
    const HRESULT hr = player.Play("music\\none.mp3", 1);
    // The error line carries the code in hex, 80070002.
    EXPECT_EQ(hr, HRESULT_FILE_NOT_FOUND);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"CMP3Play::Play(const char* filename, int loopcount): "
                                                     "Load(music\\none.mp3)失敗\tエラーコード:80070002\n"});
    // The failed load also leaves f silent, yet the next Play still succeeds.
    EXPECT_EQ(fake::MusicPlaying(), "");
    EXPECT_EQ(player.Play("music\\g.mp3", 1), S_OK);
    EXPECT_EQ(fake::MusicPlaying(), "music/g.mp3");
}

TEST_F(MusicTest, OverlongFileNameFailsToLoad)
{
    ASSERT_EQ(player.Init(window), S_OK);
    // A 400-character name fails with exactly one error line and nothing playing.
    const std::string name = "music\\" + std::string(400, 'a') + ".mp3";
    EXPECT_TRUE(FAILED(player.Play(name.c_str(), 1)));
    EXPECT_EQ(ErrorLines().size(), 1u);
    EXPECT_EQ(fake::MusicPlaying(), "");
}

TEST_F(MusicTest, EventMessageAfterTheGraphIsGoneIsIgnored)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 0);
    // The end event of f is queued before g's Play, so HandleMediaEvent must ignore it: no graph
    // call is recorded and g keeps playing.
    fake::MusicReachEnd(); // the end of f is posted...
    player.Play("music\\g.mp3", 0); // ...but f's graph is gone when it arrives
    fake::MusicCalls().clear();
    RunFor(kTrackMs / 2);
    EXPECT_EQ(fake::MusicCalls(), std::vector<std::string>{});
    EXPECT_EQ(fake::MusicPlaying(), "music/g.mp3");

    // With no graph at all, a media event writes no error line.
    player.Cleanup();
    fake::MusicPostEvent(EC_COMPLETE);
    player.HandleMediaEvent();
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MusicTest, TornDownGraphPostsNothing)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 0);
    player.Cleanup();
    // The notify window is cleared, and one more call follows it; the ternary covers a record of
    // fewer than two calls.
    EXPECT_EQ(fake::MusicCalls().size() >= 2 ? fake::MusicCalls()[fake::MusicCalls().size() - 2] : "",
              "SetNotifyWindow 0 0");
}

TEST_F(MusicTest, StopHoldsThePositionAndPlayGoesOnFromThere)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 1);
    RunFor(kTrackMs * 4 / 10);
    EXPECT_EQ(player.Stop(), S_OK);
    RunFor(kTrackMs * 2);
    EXPECT_EQ(fake::MusicPlaying(), "");
    // Stop keeps the loop count at 1 and the position at 400 ms. Play() resumes from there: at 900
    // ms into the track it is still playing; by 1100 ms it has ended, and only one play started
    // from the beginning.
    EXPECT_EQ(player.LoopsLeft(), 1);
    EXPECT_EQ(player.Play(), S_OK);
    RunFor(kTrackMs / 2);
    EXPECT_EQ(fake::MusicPlaying(), "music/f.mp3");
    RunFor(kTrackMs / 5);
    EXPECT_EQ(fake::MusicPlaying(), "");
    EXPECT_EQ(fake::MusicStartsFromBeginning(), 1);
}

TEST_F(MusicTest, UserAbortStopsForGood)
{
    ASSERT_EQ(player.Init(window), S_OK);
    player.Play("music\\f.mp3", 0);
    // EC_USERABORT stops even an endless track: no further start in 3000 ms.
    fake::MusicPostEvent(EC_USERABORT);
    RunFor(kTrackMs * 3);
    EXPECT_EQ(fake::MusicPlaying(), "");
    EXPECT_EQ(fake::MusicStartsFromBeginning(), 1);
}

TEST_F(MusicTest, EveryRequestBeforeInitLogsAndFails)
{
    struct Case {
        HRESULT (*call)(CMP3Play&);
        const char* message;
    };
    const Case cases[] = {
        {[](CMP3Play& p) { return p.Play("music\\f.mp3", 1); },
         "CMP3Play::Play(const char* filename, int loopcount): 実行失敗。未初期化状態でPlayが呼び出されました。\n"},
        {[](CMP3Play& p) { return p.Play(); }, "CMP3Play::Play(): 実行失敗。未初期化状態でPlayが呼び出されました。\n"},
        {[](CMP3Play& p) { return p.Stop(); }, "CMP3Play::Stop(): 実行失敗。未初期化状態でStopが呼び出されました。\n"},
    };
    for (const Case& k : cases) {
        // error.log is removed before each case, so ErrorLines holds only that case's message.
        unlink("error.log");
        EXPECT_EQ(k.call(player), E_NOINTERFACE) << k.message;
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{k.message});
    }
    // Load before Init returns S_FALSE and makes no graph call.
    EXPECT_EQ(player.Load("music\\f.mp3"), S_FALSE);
    EXPECT_TRUE(fake::MusicCalls().empty());
}

TEST_F(MusicTest, FailedInitLeavesThePlayerUninitialisedWithoutAMessage)
{
    // Graph creation fails: Init returns the error and logs nothing; the Play after it logs the
    // uninitialised message once.
    fake::Audio().graphCreateResult = REGDB_E_CLASSNOTREG;
    EXPECT_EQ(player.Init(window), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(player.IsInitialized());
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_EQ(player.Play("music\\f.mp3", 1), E_NOINTERFACE);
    EXPECT_EQ(ErrorLines().size(), 1u);
}

// A graph that refuses to run or stop: each place that asks it writes its own
// line with the refusal, and the player goes on.
TEST_F(MusicTest, GraphThatRefusesToRunOrStopGivesEachPlaceItsMessage)
{
    struct Case {
        const char* what;
        int loopcount;
        bool abort;          // end by EC_USERABORT instead of the track's end
        bool failRun;        // else the Stop fails
        const char* message; // after the refusal was made
    };
    const Case cases[] = {
        {"last play ends", 1, false, false, "CMP3Play::HandleMediaEvent(): ループ数0による停止エラー\n"},
        {"endless track rewinds", 0, false, true, "CMP3Play::HandleMediaEvent(): 無限ループ再生エラー\n"},
        {"counted track rewinds", 3, false, true, "CMP3Play::HandleMediaEvent(): ループ再生エラー\n"},
        {"user abort", 0, true, false, "CMP3Play::HandleMediaEvent(): ユーザーによる中断時停止エラー\n"},
    };
    for (const Case& k : cases) {
        fake::ResetInputAudio();
        fake::Audio().trackLengths["music/f.mp3"] = kTrackMs;
        unlink("error.log");
        CMP3Play p;
        std::swap(p, player);
        ASSERT_EQ(player.Init(window), S_OK);
        ASSERT_EQ(player.Play("music\\f.mp3", k.loopcount), S_OK);
        RunFor(kTrackMs / 2);
        (k.failRun ? fake::Audio().runResults : fake::Audio().stopResults) = {E_FAIL};
        if (k.abort)
            fake::MusicPostEvent(EC_USERABORT);
        RunFor(kTrackMs);
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{k.message}) << k.what;
        player.Uninit();
    }
    // Run refused when a track is started: the result comes back and is logged.
    fake::ResetInputAudio();
    unlink("error.log");
    CMP3Play p;
    std::swap(p, player);
    ASSERT_EQ(player.Init(window), S_OK);
    fake::Audio().runResults = {VFW_E_WRONG_STATE};
    EXPECT_EQ(player.Play("music\\f.mp3", 1), VFW_E_WRONG_STATE);
    // The code is formatted with %x, the same way the player's line writes it.
    char line[128];
    snprintf(line, sizeof line, "CMP3Play::Play(const char* filename, int loopcount): Play()失敗\tエラーコード:%x\n",
             static_cast<unsigned>(VFW_E_WRONG_STATE));
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{line});
}

} // namespace
