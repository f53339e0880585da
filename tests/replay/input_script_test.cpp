// Input scripts: what a line means, which lines are refused, and that a
// recording reads back as the keys that were held.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "input_script.h"

namespace {

enum : uint8_t { L = 1, R = 2, U = 4, D = 8, Z = 16, X = 32, C = 64, V = 128 };

TEST(InputScript, SpansHoldTheirKeysForTheirFramesInclusive)
{
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse("# a comment\n\n5 7 z left   # trailing comment\n6 6 up\n\t10 10 x c v right down\r\n",
                        &error))
        << error;
    const std::pair<uint32_t, uint8_t> frames[] = {
        {1, 0}, {4, 0}, {5, Z | L}, {6, Z | L | U}, {7, Z | L}, {8, 0}, {10, X | C | V | R | D}, {11, 0},
    };
    for (const auto& [frame, keys] : frames)
        EXPECT_EQ(s.KeysAt(frame), keys) << "frame " << frame;
    unsigned char state[256] = {};
    s.FillKeyboard(6, state);
    EXPECT_EQ(state[0x2C], 0x80); // Z
    EXPECT_EQ(state[0xCB], 0x80); // left arrow
    EXPECT_EQ(state[0xC8], 0x80); // up arrow
    EXPECT_EQ(state[0xCD], 0);    // right arrow
    EXPECT_EQ(ScriptKeysOfKeyboard(state), Z | L | U);
}

TEST(InputScript, BadLinesAreRefusedWithTheirNumber)
{
    const std::pair<const char*, const char*> bad[] = {
        {"1 2 z\n3\n", "line 2"},
        {"1 2 z\n\n7 x z\n", "line 3"},
        {"1 2 jump\n", "line 1"},
        {"0 2 z\n", "line 1"},
        {"5 4 z\n", "line 1"},
        {"-1 4 z\n", "line 1"},
        {"1 99999999999 z\n", "line 1"},
        {"# ok\n2 3 Z\n", "line 2"},
    };
    for (const auto& [text, where] : bad) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(text, &error)) << text;
        EXPECT_NE(error.find(where), std::string::npos) << text << " -> " << error;
        EXPECT_TRUE(s.Spans().empty());
    }
}

TEST(InputScript, RecordingReadsBackFrameByFrame)
{
    const uint8_t held[] = {0, 0, Z, Z, Z, 0, L, L | Z, L, 0, 0, R, R, D};
    char path[] = "/tmp/qz_script_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        InputRecorder rec;
        ASSERT_TRUE(rec.Open(path));
        for (uint32_t f = 0; f < sizeof held; ++f)
            rec.Frame(f + 1, held[f]);
    }
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Load(path, &error)) << error;
    for (uint32_t f = 0; f < sizeof held; ++f)
        EXPECT_EQ(s.KeysAt(f + 1), held[f]) << "frame " << f + 1;
    EXPECT_EQ(s.KeysAt(sizeof held + 1), 0);
    // Runs of equal frames become one line each.
    EXPECT_EQ(s.Spans().size(), 6u);
    unlink(path);
}

} // namespace
