// A fresh working folder for each sound test, with helpers for the files a
// test makes (tiny WAVs, stand-in tracks) and for reading error.log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_work_dir.h"

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void WriteFile(const std::string& name, const std::string& bytes);
    static std::string ReadFile(const std::string& name);
    // error.log's lines, each with its "\n".
    static std::vector<std::string> ErrorLines();
    const std::string& Dir() const { return dir_.Path(); }

private:
    TempWorkDir dir_;
};

// A 16-bit mono WAV at 44.1 kHz: a square wave of the given amplitude.
std::string SquareWav(int milliseconds, int amplitude);
