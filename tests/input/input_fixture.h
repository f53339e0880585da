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

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        oldDir_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        char pattern[] = "/tmp/qz_input_XXXXXX";
        dir_ = mkdtemp(pattern);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        fake::Reset();
        fake::ResetInputAudio();
    }
    void TearDown() override
    {
        InputRelease();
        EXPECT_EQ(fake::LiveInputObjects(), 0);
        if (chdir(oldDir_.c_str()) != 0)
            perror("chdir");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }
    void Init() { InputInit(window); }

    HWND window = reinterpret_cast<HWND>(uintptr_t{1});

private:
    std::string oldDir_;
    std::string dir_;
};
