// A fresh working folder with the game's pictures, sounds and tracks, a fresh
// fake platform and fresh game globals; runs the whole game with a callback
// after every drawn frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "temp_work_dir.h"

// Keyboard scan codes of the default bindings.
constexpr int kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyZ = 0x2C;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs WinMain until quit (or the time limit). afterFrame(n) runs after
    // drawn frame n (1-based) was done and before a requested scene switch is
    // carried out; it may set the keys of the next frame. Returns WinMain's
    // result or the fatal exit's code.
    int RunGame(std::function<void(int frame)> afterFrame, DWORD limitMs = 60000);
    // Holds exactly these keyboard scan codes (all others released).
    static void HoldKeys(std::initializer_list<int> diks);

    static std::string ReadFile(const std::string& name);
    static void WriteFile(const std::string& name, const std::string& bytes);
    static bool FileExists(const std::string& name);
    // The lines of error.log.
    static std::vector<std::string> ErrorLines();
    // Files of the sounds started, as "sound/x.wav".
    static std::vector<std::string> SoundNames();

    bool exitedFatally = false;

private:
    TempWorkDir dir_;
};

// Scene identifier of every drawn frame, for following the scene chain.
struct SceneLog {
    std::vector<int> scenes; // index 0 = frame 1
    // The first frame (1-based) showing scene id, or 0.
    int FirstFrameOf(int id) const;
};
