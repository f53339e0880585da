// A fresh working folder, fake platform and input state for each input test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "input/input.h"
#include "temp_work_dir.h"

class InputTest : public ::testing::Test {
protected:
    // Enters a fresh temporary working folder, then resets the fake platform and its input and
    // audio state, so a key.ini or a device result set up by one test never reaches the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.Enter("qz_input"));
        fake::Reset();
        fake::ResetInputAudio();
    }
    void TearDown() override
    {
        // InputRelease runs before the check that no fake input object is still alive, so a test
        // that never released input is released here and still counted; only then is the folder
        // left.
        InputRelease();
        EXPECT_EQ(fake::LiveInputObjects(), 0);
        dir_.Leave();
    }
    static void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }
    void Init() { InputInit(window); }

    HWND window = reinterpret_cast<HWND>(uintptr_t{1});

private:

    TempWorkDir dir_;
};
