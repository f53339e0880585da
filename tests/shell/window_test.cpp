// WinMain's start-up and shutdown order, the window procedure's table and global
// keys, disp.ini and the logs, all on the fake platform.
#include "shell_fixture.h"

#include <sys/stat.h>

#include <filesystem>

#include "fake_d3d.h"
#include "fake_input_audio.h"
#include "fzl_write.h"
#include "gfx/graphic.h"
#include "play/game_state.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "shell/frame.h"
#include "shell/main.h"

namespace {

// One forwarded mouse call: slot is 0 to 3 for left down, left up, right down, right up, as the
// Record functions below push them.
struct MouseCall {
    int slot;
    int x, y;
    unsigned flags;
};
std::vector<MouseCall> mouseCalls;
// What RecordKey returns to the window procedure; 1 tells it the scene handled the key.
int keyHandledResult = 0;
std::vector<WPARAM> keysSeen;

void RecordL(int x, int y, unsigned f) { mouseCalls.push_back({0, x, y, f}); }
void RecordLUp(int x, int y, unsigned f) { mouseCalls.push_back({1, x, y, f}); }
void RecordR(int x, int y, unsigned f) { mouseCalls.push_back({2, x, y, f}); }
void RecordRUp(int x, int y, unsigned f) { mouseCalls.push_back({3, x, y, f}); }
int RecordKey(WPARAM w, LPARAM)
{
    keysSeen.push_back(w);
    return keyHandledResult;
}

// A scene whose event slots record what reaches them.
void InstallRecordingScene()
{
    // The recordings and the handled result are cleared, so each test sees only its own calls.
    // sceneRunning set and switchRequested cleared let events reach the slots.
    mouseCalls.clear();
    keysSeen.clear();
    keyHandledResult = 0;
    onLButtonDown = RecordL;
    onLButtonUp = RecordLUp;
    onRButtonDown = RecordR;
    onRButtonUp = RecordRUp;
    onKeyDown = RecordKey;
    sceneRunning = 1;
    switchRequested = 0;
}

} // namespace

TEST_F(ShellTest, StartUpAndShutDownRunInOrderAndBalance)
{
    // Both logs are seeded with a marker, so the checks below can tell whether start-up removed
    // the old contents.
    WriteFile("error.log", "old run\n");
    WriteFile("debug.log", "old run\n");
    // Escape 200 ms in ends the loop long before RunGame's 3000 ms limit, which the TimeLimitHit
    // check confirms.
    fake::PostAt(fake::Now() + 200, WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(RunGame(), 0);
    EXPECT_FALSE(exitedFatally);
    EXPECT_FALSE(fake::TimeLimitHit());

    const char* order[] = {"RegisterClassA Quillfen", "CreateWindowExA Quillfen", "DeleteFileA error.log",
                           "DeleteFileA debug.log",   "Direct3DCreate8 220",      "CreateDevice hardware",
                           "SetActiveWindow",         "timeBeginPeriod 1",        "Present",
                           "timeEndPeriod 1"};
    // FindCall searches from `at`, so each name must appear after the previous one found; other
    // calls may lie between them.
    int at = 0;
    for (const char* call : order) {
        int found = fake::FindCall(call, at);
        ASSERT_GE(found, 0) << call << " missing or out of order";
        at = found + 1;
    }
    // This run's own messages (the test folder has no pictures, no ranking)
    // may be there; the old run's may not.
    EXPECT_EQ(ReadFile("error.log").find("old run"), std::string::npos);
    // Start-up deletes debug.log and nothing in a plain run writes it again.
    EXPECT_FALSE(FileExists("debug.log"));
    // Every timeBeginPeriod is matched by a timeEndPeriod, and every Direct3D object created has
    // been released.
    EXPECT_EQ(fake::TimerPeriodBalance(), 0);
    EXPECT_EQ(fake::LiveD3DObjects(), 0);

    ASSERT_EQ(fake::Windows().size(), 1u);
    const fake::WindowRecord& w = fake::Windows()[0];
    EXPECT_EQ(w.style, 0x100A0000u);
    // 646 = 640 + 3 pixels of border on each side; 505 = 480 + 6 + 19 for the caption.
    EXPECT_EQ(w.width, 640 + 2 * 3);
    EXPECT_EQ(w.height, 480 + 2 * 3 + 19);
}

TEST_F(ShellTest, CloseAndImeEscapeEndTheLoop)
{
    struct Case {
        UINT msg;
        WPARAM wParam;
    } cases[] = {{WM_CLOSE, 0}, {WM_IME_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, VK_ESCAPE}};
    for (const Case& c : cases) {
        // SetUp and TearDown are called by hand around each case, so the three messages each get
        // their own folder, fake platform and globals.
        SetUp();
        fake::PostAt(fake::Now() + 100, c.msg, c.wParam, 0);
        EXPECT_EQ(RunGame(), 0);
        EXPECT_FALSE(fake::TimeLimitHit()) << "message " << c.msg;
        TearDown();
    }
}

TEST_F(ShellTest, EscapeQuitsWhileASceneSwitchIsPending)
{
    StartShell();
    InstallRecordingScene();
    // RequestScene leaves a switch pending: Escape still sets quitRequested, but the scene's
    // onKeyDown is not called.
    RequestScene(SceneTitle, 0);
    fake::Send(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_TRUE(keysSeen.empty()) << "the scene must not see keys while a switch is pending";
}

TEST_F(ShellTest, MouseButtonsCaptureAndForwardSignedCoordinates)
{
    StartShell();
    InstallRecordingScene();

    // MAKELPARAM packs x into the low word and y into the high word; -5 arrives as the word
    // 0xFFFB, so the procedure must read it as signed to forward -5.
    fake::Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 200));
    EXPECT_EQ(fake::CaptureWindow(), mainWindow);
    // Released outside the window: negative coordinates, still delivered.
    fake::Send(WM_RBUTTONUP, 0, MAKELPARAM(-5, -20));
    EXPECT_EQ(fake::CaptureWindow(), nullptr);
    // An up without a preceding down is not ours.
    fake::Send(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    fake::Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    fake::Send(WM_LBUTTONUP, 0, MAKELPARAM(9, 10));

    // Expected order: right down, right up, left down, left up; flags and coordinates are passed
    // through unchanged.
    ASSERT_EQ(mouseCalls.size(), 4u);
    EXPECT_EQ(mouseCalls[0].slot, 2);
    EXPECT_EQ(mouseCalls[0].flags, unsigned{MK_RBUTTON});
    EXPECT_EQ(mouseCalls[1].slot, 3);
    EXPECT_EQ(mouseCalls[1].x, -5);
    EXPECT_EQ(mouseCalls[1].y, -20);
    EXPECT_EQ(mouseCalls[2].slot, 0);
    EXPECT_EQ(mouseCalls[3].slot, 1);
    EXPECT_EQ(mouseCalls[3].x, 9);
}

TEST_F(ShellTest, MouseEventsAreDroppedDuringASceneSwitch)
{
    StartShell();
    InstallRecordingScene();
    // With a switch pending, both left-button calls are dropped, yet the down still takes the
    // capture and the up releases it.
    RequestScene(SceneTitle, 0);
    fake::Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    fake::Send(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    EXPECT_TRUE(mouseCalls.empty());
    // The capture still follows the buttons.
    EXPECT_EQ(fake::CaptureWindow(), nullptr);
}

TEST_F(ShellTest, GlobalKeysApplyOnlyWhenTheSceneDoesNotHandleThem)
{
    StartShell();
    InstallRecordingScene();

    // F8 sets frameIntervalMs to 0; F2 brings back 16 ms at 60 fps; each F3 flips showHitBox.
    fake::Send(WM_KEYDOWN, VK_F8, 0);
    EXPECT_EQ(frameIntervalMs, 0u);
    fake::Send(WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(frameIntervalMs, 16u);
    EXPECT_EQ(targetFps, 60u);
    fake::Send(WM_KEYDOWN, VK_F3, 0);
    EXPECT_EQ(gameState.showHitBox, 1);
    fake::Send(WM_KEYDOWN, VK_F3, 0);
    EXPECT_EQ(gameState.showHitBox, 0);

    // With the scene reporting the key handled, Escape never reaches the global keys.
    keyHandledResult = 1;
    fake::Send(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(quitRequested, 0) << "a key the scene handled has no global meaning";
    keyHandledResult = 0;
    // Neither a key-up nor a system key-down carries the global Escape.
    fake::Send(WM_KEYUP, VK_ESCAPE, 0);
    fake::Send(WM_SYSKEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(quitRequested, 0) << "only WM_KEYDOWN and the IME messages carry global keys";
}

TEST_F(ShellTest, F4SwitchesToFullScreenAndBackToTheTopLeftCorner)
{
    StartShell();
    fake::Send(WM_KEYDOWN, VK_F4, 0);
    EXPECT_TRUE(graphic.isFullscreen);
    EXPECT_FALSE(fake::LastPresentParams().Windowed);
    EXPECT_GE(fake::FindCall("ShowCursor FALSE"), 0);
    // A result of 1 means the procedure handled WM_SETCURSOR itself instead of letting the default
    // procedure show the class cursor.
    EXPECT_EQ(fake::Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1) << "the cursor stays hidden";

    fake::Send(WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(graphic.isFullscreen);
    EXPECT_TRUE(fake::LastPresentParams().Windowed);
    const fake::WindowRecord& w = fake::Windows()[0];
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, 646);
    EXPECT_EQ(w.height, 505);
    EXPECT_EQ(w.insertAfter, HWND_NOTOPMOST);
    // One device Reset for each F4 press.
    EXPECT_EQ(fake::CountCalls("Reset"), 2);
    EXPECT_EQ(fake::Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE) << "windowed: the default procedure";
}

// full and tex are the values expected in fullScreenAtStart and textureSavingMode after
// ReadDisplaySettings.
struct DispCase {
    const char* name;
    const char* text; // null: no file
    int full, tex;
};

class DispIniTest : public ShellTest, public ::testing::WithParamInterface<DispCase> {};

// The first line's value goes to fullScreenAtStart and the second's to textureSavingMode, whatever
// the names: "swapped" yields 1 and 0. A missing file or line leaves 0, CR LF endings still parse,
// and nonzero values such as 2 and 7 are kept as they are.
TEST_P(DispIniTest, ValuesAreTakenByPosition)
{
    const DispCase& c = GetParam();
    if (c.text != nullptr)
        WriteFile("disp.ini", c.text);
    ReadDisplaySettings();
    EXPECT_EQ(fullScreenAtStart, c.full);
    EXPECT_EQ(textureSavingMode, c.tex);
}

// Names of 2000 characters followed by a space or a tab; the values after them must still be read
// as 1 and 1.
const std::string kLongToken(2000, 'K');
const std::string kLongFile = kLongToken + " 1\n" + kLongToken + "\t1\n";

INSTANTIATE_TEST_SUITE_P(
    Files, DispIniTest,
    ::testing::Values(DispCase{"normal", "FULLSCREEN\t1\nTEXMODE\t0\n", 1, 0},
                      DispCase{"swapped", "TEXMODE\t1\nFULLSCREEN\t0\n", 1, 0},
                      DispCase{"single_line", "FULLSCREEN\t1\n", 1, 0},
                      DispCase{"missing", nullptr, 0, 0},
                      DispCase{"crlf", "FULLSCREEN\t0\r\nTEXMODE\t1\r\n", 0, 1},
                      DispCase{"any_nonzero", "FULLSCREEN\t2\nTEXMODE\t7\n", 2, 7},
                      DispCase{"long_token", kLongFile.c_str(), 1, 1}),
    [](const ::testing::TestParamInfo<DispCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, DispIniFullScreenStartsTheDeviceFullScreen)
{
    // By position, the first line's 1 sets full screen, though the line's name is TEXMODE and
    // FULLSCREEN says 0.
    WriteFile("disp.ini", "TEXMODE\t1\nFULLSCREEN\t0\n");
    fake::PostAt(fake::Now() + 50, WM_CLOSE);
    RunGame();
    EXPECT_GE(fake::FindCall("CreateDevice"), 0);
    EXPECT_FALSE(fake::LastPresentParams().Windowed);
}

TEST_F(ShellTest, EachRunStartsWithEmptyLogs)
{
    // A run that fails to reset writes to error.log; the next run starts clean.
    fake::config().cooperativeLevel = {D3DERR_DEVICENOTRESET};
    fake::config().resetResult = D3DERR_DEVICELOST;
    RunGame();
    ASSERT_TRUE(exitedFatally);
    const std::string fatal = "デバイスロストから復帰できません";
    const std::string first = ReadFile("error.log");
    ASSERT_GE(first.size(), fatal.size());
    // The fatal message is the last thing written to error.log.
    EXPECT_EQ(first.substr(first.size() - fatal.size()), fatal);

    // SetUp is not called again: the fake and the globals the first run left set are cleared by
    // hand, and the logs come from the first run's folder.
    fake::Reset();
    exitedFatally = false;
    quitRequested = 0;
    lastFrameTime = 0;
    fake::PostAt(fake::Now() + 50, WM_CLOSE);
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(ReadFile("error.log").find(fatal), std::string::npos);
    EXPECT_FALSE(FileExists("debug.log"));
}

TEST_F(ShellTest, AnUnwritableReportDoesNotStopTheGame)
{
    // A folder named d3dinfo.log cannot be opened as a file, so writing the report fails; the game
    // must still present frames and end with 0.
    ASSERT_EQ(mkdir("d3dinfo.log", 0755), 0);
    fake::PostAt(fake::Now() + 100, WM_CLOSE);
    EXPECT_EQ(RunGame(), 0);
    EXPECT_FALSE(exitedFatally);
    EXPECT_GE(fake::CountCalls("Present"), 1);
}

namespace {

// The calls of one kind the fake recorded since `from`.
std::vector<std::string> CallsSince(size_t from, const std::vector<std::string>& prefixes)
{
    // rfind(p, 0) == 0 is a prefix test; matching calls are kept in the order they were recorded.
    std::vector<std::string> out;
    for (size_t i = from; i < fake::Calls().size(); ++i)
        for (const std::string& p : prefixes)
            if (fake::Calls()[i].rfind(p, 0) == 0)
                out.push_back(fake::Calls()[i]);
    return out;
}

} // namespace

// F4 resets the device, lets the post-reset placement run, then puts the
// window over the screen (or back as a framed window) and hides (or shows)
// the cursor; while full screen, the cursor stays hidden whatever the mouse does.
TEST_F(ShellTest, F4ResetsPlacesTheWindowAndHidesTheCursorInThatOrder)
{
    StartShell();
    // The fake device keeps the cursor state that CursorShown reports.
    auto* device = static_cast<FakeDevice*>(graphic.device);
    fake::Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ASSERT_NE(fake::Cursor(), nullptr) << "windowed: the class arrow";
    const std::vector<std::string> kinds = {"Reset", "SetWindowPos", "ShowCursor"};

    size_t from = fake::Calls().size();
    fake::Send(WM_KEYDOWN, VK_F4, 0);
    // Going full screen: Reset, then two SetWindowPos calls as topmost (-1), the first from the
    // post-reset placement at y -22, the second over the screen at 0, 0; only then is the cursor
    // hidden.
    EXPECT_EQ(CallsSince(from, kinds), (std::vector<std::string>{"Reset fullscreen", "SetWindowPos -1 0 -22 640 480 0",
                                                                 "SetWindowPos -1 0 0 640 480 0", "ShowCursor FALSE"}));
    EXPECT_FALSE(device->CursorShown());
    fake::Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(fake::Cursor(), nullptr) << "full screen: no cursor";
    fake::Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    fake::Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(fake::Cursor(), nullptr) << "full screen: still no cursor";

    from = fake::Calls().size();
    // Back to windowed: one SetWindowPos as not topmost (-2) to 0, 0 with the framed 646 x 505
    // size, then the cursor is shown.
    fake::Send(WM_KEYDOWN, VK_F4, 0);
    // 32: SWP_FRAMECHANGED, so the frame is drawn again around the window.
    EXPECT_EQ(CallsSince(from, kinds),
              (std::vector<std::string>{"Reset windowed", "SetWindowPos -2 0 0 646 505 32", "ShowCursor TRUE"}));
    EXPECT_TRUE(device->CursorShown());
    fake::Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(fake::Cursor(), nullptr) << "windowed again: the arrow returns";
}

namespace {

std::vector<std::string> slotCalls;
int RecordChar(char c, LPARAM l)
{
    slotCalls.push_back("char " + std::to_string(static_cast<unsigned char>(c)) + " " + std::to_string(l));
    return 0;
}
int RecordIme(UINT m, WPARAM w, LPARAM l)
{
    slotCalls.push_back("ime " + std::to_string(m) + " " + std::to_string(w) + " " + std::to_string(l));
    return 0;
}
int RecordKeyDown(WPARAM w, LPARAM l)
{
    slotCalls.push_back("key " + std::to_string(w) + " " + std::to_string(l));
    return 0;
}

} // namespace

// Characters reach their slot with the low byte of wParam; each IME message
// reaches its slot and then goes on as a key press with the same words.
TEST_F(ShellTest, CharactersAndImeMessagesReachTheirSlots)
{
    StartShell();
    InstallRecordingScene();
    onChar = RecordChar;
    onImeMessage = RecordIme;
    onKeyDown = RecordKeyDown;
    slotCalls.clear();
    // 0x1A4's low byte is 0xA4, 164; lParam 77 is passed on unchanged.
    fake::Send(WM_CHAR, 0x1A4, 77);
    EXPECT_EQ(slotCalls, std::vector<std::string>{"char 164 77"});
    const UINT ime[] = {WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION, WM_IME_COMPOSITION, WM_IME_SETCONTEXT,
                        WM_IME_NOTIFY, WM_IME_COMPOSITIONFULL, WM_IME_SELECT, WM_IME_CHAR, WM_IME_KEYDOWN, WM_IME_KEYUP};
    for (UINT m : ime) {
        slotCalls.clear();
        // 0x41 is 65: each IME message gives one ime call and then one key call with the same
        // wParam and lParam.
        fake::Send(m, 0x41, 9);
        EXPECT_EQ(slotCalls, (std::vector<std::string>{"ime " + std::to_string(m) + " 65 9", "key 65 9"})) << m;
    }
    // During a scene switch neither slot is called.
    switchRequested = 1;
    slotCalls.clear();
    fake::Send(WM_CHAR, 'a', 0);
    fake::Send(WM_IME_CHAR, 'a', 0);
    EXPECT_TRUE(slotCalls.empty());
    switchRequested = 0;
}

// The texture-saving mode hands 16-bit tiles to the large pictures only; the
// image pool keeps the device's format.
TEST_F(ShellTest, TexModeChoosesTheLargePicturesFormat)
{
    // TEXMODE 1 gives the large pictures A4R4G4B4 and TEXMODE 0 A8R8G8B8; the pool stays A8R8G8B8
    // in both.
    const std::pair<const char*, D3DFORMAT> cases[] = {{"FULLSCREEN\t0\nTEXMODE\t1\n", D3DFMT_A4R4G4B4},
                                                       {"FULLSCREEN\t0\nTEXMODE\t0\n", D3DFMT_A8R8G8B8}};
    for (const auto& [text, format] : cases) {
        // Each case runs in a fresh folder with a fresh fake and fresh globals.
        SetUp();
        WriteFile("disp.ini", text);
        // Both formats are cleared first, so a match proves this run set them.
        largeImageFormat = D3DFMT_UNKNOWN;
        imagePoolFormat = D3DFMT_UNKNOWN;
        fake::PostAt(fake::Now() + 50, WM_CLOSE);
        RunGame();
        EXPECT_EQ(largeImageFormat, format) << text;
        EXPECT_EQ(imagePoolFormat, D3DFMT_A8R8G8B8) << text;
    }
}

// Shutdown lets go in its fixed order: the ranking is written first, then
// the controllers and the keyboard, the image pool, the large pictures, the
// device, the sound effects and last the music.
TEST_F(ShellTest, ShutdownLetsGoInItsOrder)
{
    // One controller is added so that shutdown has a pad to release.
    fake::ResetInputAudio();
    fake::AddController();
    std::filesystem::create_directory("image");
    // The two sizes differ, so the fake's "Release texture WxH" lines show which picture went
    // first.
    const std::vector<uint32_t> pool(8 * 8, 0xFF102030), large(64 * 64, 0xFF405060);
    ASSERT_TRUE(fzlwrite::WriteFile("image/review_pool.fzl", fzlwrite::Build(8, 8, pool.data())));
    ASSERT_TRUE(fzlwrite::WriteFile("image/review_large.fzl", fzlwrite::Build(64, 64, large.data())));

    std::vector<std::string> timeline;
    bool recording = false, rankingSeen = false;
    const DWORD quitAt = fake::Now() + 300;
    // Pictures the release order can be told by: an 8 x 8 pool texture and
    // one 64 x 64 tile.
    fake::At(quitAt - 100, [] {
        // Loaded 100 ms before the quit, into the last slot of each table, while the game is
        // running.
        LoadPoolImage(kImagePoolSize - 1, "image\\review_pool.png", 1);
        LoadLargeImage(kLargeImageSlots - 1, "image\\review_large.png");
    });
    // Recording starts 1 ms before the quit; the ranking file not existing yet shows that it is
    // shutdown that writes it.
    fake::At(quitAt - 1, [&] {
        recording = true;
        EXPECT_FALSE(FileExists("ranking.qzr")) << "nothing wrote the ranking before the quit";
    });
    // Only Release calls and CloseDown are kept. The first kept call after ranking.qzr appears is
    // preceded by a "ranking.qzr written" entry, which places the ranking's writing in the
    // timeline.
    fake::config().onCall = [&](const std::string& line) {
        if (!recording || (line.rfind("Release", 0) != 0 && line != "CloseDown"))
            return;
        if (!rankingSeen && FileExists("ranking.qzr")) {
            rankingSeen = true;
            timeline.push_back("ranking.qzr written");
        }
        timeline.push_back(line);
    };
    fake::PostAt(quitAt, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(RunGame(), 0);
    fake::config().onCall = nullptr;
    EXPECT_EQ(timeline, (std::vector<std::string>{"ranking.qzr written", "Release pad", "Release keyboard",
                                                  "Release texture 8x8", "Release texture 64x64", "Release device",
                                                  "CloseDown", "Release graph"}));
    EXPECT_TRUE(FileExists("ranking.qzr"));
}
