// Frame pacing, the frame-rate meter, the scene switch protocol and device-loss
// recovery, tick by tick on the virtual clock.
#include "shell_fixture.h"

#include "gfx/graphic.h"
#include "shell/frame.h"
#include "shell/main.h"

namespace {

std::vector<std::string> events;
int requestOnFrame = 0; // scene id to request from the next frame, 0 = none

void AInit() { events.push_back("A.init"); }
void AFrame()
{
    events.push_back("A.frame");
    if (requestOnFrame != 0) {
        RequestScene(requestOnFrame, 7);
        requestOnFrame = 0;
    }
}
void AEnd() { events.push_back("A.end"); }
void BInit() { events.push_back("B.init"); }
void BFrame() { events.push_back("B.frame"); }
void BEnd() { events.push_back("B.end"); }

const SceneRow kTestScenes[] = {
    {SceneLoading, AInit, AFrame, AEnd, nullptr},
    {SceneLogo, BInit, BFrame, BEnd, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

class FrameTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        events.clear();
        requestOnFrame = 0;
        SceneSetTable(kTestScenes);
    }

    // Ticks every millisecond from `from` to `to` and returns the times at
    // which a frame was presented.
    std::vector<DWORD> PresentTimes(DWORD from, DWORD to)
    {
        std::vector<DWORD> times;
        for (DWORD t = from; t <= to; ++t) {
            const int before = fake::CountCalls("Present");
            TickAt(t);
            if (fake::CountCalls("Present") != before)
                times.push_back(t);
        }
        return times;
    }
};

std::vector<DWORD> Gaps(const std::vector<DWORD>& times)
{
    std::vector<DWORD> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    return gaps;
}

} // namespace

TEST_F(FrameTest, FirstTickRunsInitAndOnlyRecordsTheTime)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    EXPECT_EQ(events, std::vector<std::string>{"A.init"});
    EXPECT_EQ(lastFrameTime, 1000u);
    EXPECT_EQ(fake::CountCalls("Present"), 0);
    // The first frame comes at least 16 ms later (17 in a window).
    EXPECT_EQ(PresentTimes(1001, 1017), std::vector<DWORD>{1017});
}

TEST_F(FrameTest, WindowedPacingAlternates17And16)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    const auto gaps = Gaps(PresentTimes(1001, 1200));
    ASSERT_GE(gaps.size(), 6u);
    for (size_t i = 0; i < gaps.size(); ++i)
        EXPECT_EQ(gaps[i], i % 2 == 0 ? 16u : 17u) << "gap " << i;
}

TEST_F(FrameTest, FullScreenAt60HzWaits16EveryFrame)
{
    StartShell(true);
    ASSERT_EQ(graphic.presentParams.FullScreen_RefreshRateInHz, 60u);
    StartFirstScene();
    TickAt(1000);
    for (DWORD gap : Gaps(PresentTimes(1001, 1200)))
        EXPECT_EQ(gap, 16u);
}

TEST_F(FrameTest, UnthrottledPacingWaitsOnlyForTheClockEveryOtherFrame)
{
    StartShell();
    StartFirstScene();
    SetFramePacing(0);
    TickAt(1000);
    // Several ticks in the same millisecond: in a window the frame after a
    // drawn one needs the clock to move on by 1 ms, the next one does not.
    int presents = 0;
    for (DWORD t = 1001; t <= 1010; ++t) {
        fake::SetNow(t);
        for (int i = 0; i < 5; ++i) {
            const int before = fake::CountCalls("Present");
            FrameTick();
            presents += fake::CountCalls("Present") - before;
        }
    }
    EXPECT_EQ(presents, 20); // two frames per millisecond, 10 ms
}

TEST_F(FrameTest, CaptionIsSetOncePer60FramesOnlyWhileWindowed)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    // Frames come at 1017, 1033, 1050, ...: the 59th at 1974, the 60th at 1990.
    EXPECT_EQ(PresentTimes(1001, 1974).size(), 59u);
    EXPECT_EQ(fake::CountCalls("SetWindowTextA"), 0) << "fewer than 60 frames drawn";
    PresentTimes(1975, 2010);
    ASSERT_EQ(fake::CountCalls("SetWindowTextA"), 1);
    // 17 and 16 ms in turn average 60.7 frames per second; shown minus 0.4.
    EXPECT_EQ(fake::Windows()[0].title, std::string(kWindowTitle) + " FPS60/60");
    EXPECT_NEAR(shownFps, (1000.0f / 17 + 1000.0f / 16) / 2 - 0.4f, 0.01f);

    GraphicSetFullscreen(true);
    PresentTimes(2011, 5000);
    EXPECT_EQ(fake::CountCalls("SetWindowTextA"), 1) << "full screen leaves the caption alone";
    EXPECT_NE(std::string(captionText), "") << "the meter still runs";
}

TEST_F(FrameTest, ARequestEndsTheSceneAfterPresentAndStartsTheNextOnTheNextTick)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    TickAt(1017);
    requestOnFrame = SceneLogo;
    events.clear();
    TickAt(1033);
    EXPECT_EQ(events, (std::vector<std::string>{"A.frame", "A.end"}));
    EXPECT_EQ(currentScene, SceneLogo);
    EXPECT_EQ(GetSceneParam(), 7);
    events.clear();
    TickAt(1034); // not due, but the init runs before the pacing test
    EXPECT_EQ(events, std::vector<std::string>{"B.init"});
    TickAt(1050);
    EXPECT_EQ(events, (std::vector<std::string>{"B.init", "B.frame"}));
}

TEST_F(FrameTest, RequestingTheCurrentSceneRestartsIt)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    requestOnFrame = SceneLoading;
    TickAt(1017);
    TickAt(1018);
    EXPECT_EQ(events, (std::vector<std::string>{"A.init", "A.frame", "A.end", "A.init"}));
}

TEST_F(FrameTest, AnUnknownSceneLeavesTheSlotsAsTheyWere)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    requestOnFrame = 42;
    TickAt(1017);
    EXPECT_EQ(currentScene, 42);
    events.clear();
    TickAt(1018);
    TickAt(1034);
    EXPECT_EQ(events, (std::vector<std::string>{"A.init", "A.frame"}));
}

TEST_F(FrameTest, LostDeviceSkipsFramesAndASwitchWaitsForTheNextPresent)
{
    StartShell(true);
    StartFirstScene();
    TickAt(1000);
    requestOnFrame = SceneLogo;
    fake::config().cooperativeLevel = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    events.clear();
    TickAt(1016);
    TickAt(1032);
    EXPECT_TRUE(events.empty()) << "nothing is drawn while the device is lost";
    EXPECT_EQ(fake::CountCalls("Clear"), 0);
    TickAt(1048);
    EXPECT_EQ(fake::CountCalls("Reset fullscreen"), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"A.frame", "A.end"}));
    // After the reset the full-screen window is placed above the caption.
    EXPECT_GE(fake::FindCall("SetWindowPos -1 0 -22 640 480 0"), 0);
}

TEST_F(FrameTest, FailedPresentResetsAndFailedClearSkipsTheScene)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    fake::config().presentResults = {D3DERR_DEVICELOST};
    TickAt(1017);
    EXPECT_EQ(fake::CountCalls("Reset windowed"), 1);

    fake::config().clearResult = E_FAIL;
    events.clear();
    TickAt(1033);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(fake::CountCalls("Present"), 2) << "a failed Clear still presents";
    EXPECT_EQ(fake::CountCalls("BeginScene"), 1);
}

TEST_F(FrameTest, AFailedResetIsFatalAndLogged)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    fake::config().cooperativeLevel = {D3DERR_DEVICENOTRESET};
    fake::config().resetResult = D3DERR_INVALIDCALL;
    testing::internal::CaptureStderr();
    try {
        TickAt(1017);
        ADD_FAILURE() << "the process should have ended";
    } catch (const fake::ProcessExit& e) {
        // A failure, not a success, to whoever started the game.
        EXPECT_EQ(e.code, 1u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quilzold: デバイスロストから復帰できません\n");
    EXPECT_EQ(ReadFile("error.log"), "デバイスロストから復帰できません");
}

TEST_F(FrameTest, NothingRunsWithoutADevice)
{
    StartFirstScene();
    TickAt(1000);
    TickAt(1100);
    EXPECT_TRUE(events.empty());
}

// A frame that comes late is not followed by catch-up frames: the next one
// counts from the late frame. After a long pause the first tick draws at once.
TEST_F(FrameTest, LateFramesAreNotCaughtUpAndAPauseEndsWithAFrameAtOnce)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    TickAt(1017);
    // 40 ms late; then 16 and 17 ms as usual.
    EXPECT_EQ(PresentTimes(1073, 1110), (std::vector<DWORD>{1073, 1090, 1106}));
    // Nothing ticks for two seconds (the window was dragged).
    EXPECT_EQ(PresentTimes(3106, 3160), (std::vector<DWORD>{3106, 3122, 3139, 3155}));
}

// The meter runs whatever the mode: in full screen the caption text follows
// the new pace though the window's caption is left alone; frames drawn in the
// same millisecond count as 1 ms, not as infinitely fast.
TEST_F(FrameTest, MeterRunsInFullScreenAndCountsAZeroIntervalAsOneMillisecond)
{
    StartShell();
    StartFirstScene();
    TickAt(1000);
    PresentTimes(1001, 2010);
    ASSERT_EQ(std::string(captionText), std::string(kWindowTitle) + " FPS60/60");

    GraphicSetFullscreen(true);
    ASSERT_EQ(graphic.presentParams.FullScreen_RefreshRateInHz, 60u);
    PresentTimes(2011, 4000); // 16 ms apart: 62.5 frames per second
    EXPECT_EQ(std::string(captionText), std::string(kWindowTitle) + " FPS62/60");
    EXPECT_NEAR(shownFps, 62.1f, 0.01f);
    EXPECT_EQ(fake::Windows()[0].title, std::string(kWindowTitle) + " FPS60/60");

    // Unthrottled in full screen: every frame is drawn in the same millisecond
    // as the one before it.
    SetFramePacing(0);
    fake::SetNow(4001);
    for (int i = 0; i < 200; ++i)
        FrameTick();
    EXPECT_EQ(std::string(captionText), std::string(kWindowTitle) + " FPS1000/60");
    EXPECT_NEAR(shownFps, 999.6f, 0.01f);
}
