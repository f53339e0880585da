// A temporary working folder, fresh fake platform and fresh shell globals for
// each test, and helpers to run WinMain or single frame ticks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "shell/scene.h"
#include "temp_work_dir.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the whole program; a scripted Escape or the time limit ends it.
    // Returns WinMain's result or the fatal exit's code.
    int RunGame(DWORD limitMs = 3000);
    bool exitedFatally = false;

    // Window, device and pacing as start-up leaves them, without the loop.
    void StartShell(bool fullscreen = false);
    // Advances the clock to `time` and runs one frame tick.
    void TickAt(DWORD time);

    static std::string ReadFile(const std::string& name);
    static void WriteFile(const std::string& name, const std::string& text);
    static std::vector<std::string> ReadLines(const std::string& name);
    static bool FileExists(const std::string& name);

private:
    TempWorkDir dir_;
};

// The default adapter mode list with one entry per (format, rate).
D3DDISPLAYMODE Mode(D3DFORMAT format, UINT rate);
