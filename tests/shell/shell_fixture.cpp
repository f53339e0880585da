// Test fixture of the shell tests.
#include "shell_fixture.h"
#include "shell_globals.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "gfx/graphic.h"
#include "gfx/logs.h"
#include "play/game_state.h"
#include "shell/frame.h"
#include "shell/main.h"

// Both the fake platform and the shell globals are reset, so no recorded call, window or flag from
// an earlier case carries into this one.
void ShellTest::SetUp()
{
    // Table-driven tests start afresh for each case by calling SetUp again;
    // entering a new folder leaves the previous case's one first.
    ASSERT_TRUE(dir_.Enter("qz_shell"));

    fake::Reset();
    ResetShellGlobals();
}

void ShellTest::TearDown()
{
    // The info log and the scene table are let go before dir_.Leave, while the test's folder is
    // still the current one.
    InfoLogClose();
    SceneSetTable(nullptr);
    dir_.Leave();
}

int ShellTest::RunGame(DWORD limitMs)
{
    // The limit is an absolute time on the virtual clock: with the default, the run is cut off
    // 3000 ms after the current fake time.
    fake::SetTimeLimit(fake::Now() + limitMs);
    // WinMain takes a writable char*, so an empty array serves as the command line.
    char cmd[] = "";
    try {
        return WinMain(nullptr, nullptr, cmd, 1);
    } catch (const fake::ProcessExit& e) {
        exitedFatally = true;
        return static_cast<int>(e.code);
    }
}

void ShellTest::StartShell(bool fullscreen)
{
    // Does what WinMain's start-up does up to the device, without entering the loop. The 646 x 505
    // outer size is the 640 x 480 client area plus the frame.
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = kWindowClassName;
    RegisterClassA(&wc);
    mainWindow = CreateWindowExA(0, kWindowClassName, kWindowTitle, WS_VISIBLE, 0, 0, 646, 505, nullptr, nullptr,
                                 nullptr, nullptr);
    GraphicInit(mainWindow, fullscreen);
    frameIntervalMs = 16;
    targetFps = 60;
    lastFrameTime = 0;
}

void ShellTest::TickAt(DWORD time)
{
    // The clock is set, not advanced, so callers pass increasing absolute times.
    fake::SetNow(time);
    FrameTick();
}

std::string ShellTest::ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ShellTest::WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

std::vector<std::string> ShellTest::ReadLines(const std::string& name)
{
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool ShellTest::FileExists(const std::string& name)
{
    // access with F_OK also reports true for a folder of that name.
    return access(name.c_str(), F_OK) == 0;
}

D3DDISPLAYMODE Mode(D3DFORMAT format, UINT rate)
{
    // The four values follow D3DDISPLAYMODE's field order: width, height, refresh rate, format.
    return D3DDISPLAYMODE{640, 480, rate, format};
}
