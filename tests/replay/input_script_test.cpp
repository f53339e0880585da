// Input scripts: what a line means, which lines are refused, and that a
// recording reads back as the keys that were held.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "input_script.h"

namespace {

enum : ScriptKeySet { L = 1, R = 2, U = 4, D = 8, Z = 16, X = 32, C = 64, V = 128, RET = 256, SP = 512 };

TEST(InputScript, SpansHoldTheirKeysForTheirFramesInclusive)
{
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse("# a comment\n\n5 7 z left   # trailing comment\n6 6 up\n\t10 10 x c v right down\r\n",
                        &error))
        << error;
    const std::pair<uint32_t, ScriptKeySet> frames[] = {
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

// Spans in any order, overlapping, touching and nested: every frame holds
// the keys of every span over it, as a plain search of all spans finds them.
TEST(InputScript, OverlappingSpansInAnyOrderHoldEveryKeyOverAFrame)
{
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::string text;
    std::vector<ScriptSpan> spans;
    for (int i = 0; i < 300; ++i) {
        const uint32_t from = 1 + next(2000), to = from + next(i % 10 == 0 ? 400 : 12);
        const int key = static_cast<int>(next(8));
        text += std::to_string(from) + " " + std::to_string(to) + " " + kScriptKeyNames[key] + "\n";
        spans.push_back({from, to, static_cast<uint8_t>(1u << key)});
    }
    text += "999999998 999999999 z\n";
    spans.push_back({999999998, 999999999, Z});
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(text, &error)) << error;
    const auto plain = [&](uint32_t frame) {
        uint8_t keys = 0;
        for (const ScriptSpan& span : spans)
            if (frame >= span.from && frame <= span.to)
                keys |= span.keys;
        return keys;
    };
    for (uint32_t frame = 0; frame <= 2500; ++frame)
        ASSERT_EQ(s.KeysAt(frame), plain(frame)) << "frame " << frame;
    for (uint32_t frame : {999999997u, 999999998u, 999999999u, 1000000000u})
        EXPECT_EQ(s.KeysAt(frame), plain(frame)) << "frame " << frame;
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
    const ScriptKeySet held[] = {0, 0, Z, Z, Z, 0, L, L | Z, L, 0, RET, R, R, D, SP | L, SP | L, RET | SP | Z};
    char path[] = "/tmp/qz_script_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        InputRecorder rec;
        ASSERT_TRUE(rec.Open(path));
        for (uint32_t f = 0; f < std::size(held); ++f)
            rec.Frame(f + 1, held[f]);
    }
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Load(path, &error)) << error;
    for (uint32_t f = 0; f < std::size(held); ++f)
        EXPECT_EQ(s.KeysAt(f + 1), held[f]) << "frame " << f + 1;
    EXPECT_EQ(s.KeysAt(std::size(held) + 1), 0);
    // Runs of equal frames become one line each.
    EXPECT_EQ(s.Spans().size(), 9u);
    unlink(path);
}

TEST(InputScript, ReturnAndSpaceAreKeysOfTheirOwnBesideTheFirstEight)
{
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse("3 4 return\n4 5 space z\n", &error)) << error;
    EXPECT_EQ(s.KeysAt(3), RET);
    EXPECT_EQ(s.KeysAt(4), RET | SP | Z);
    unsigned char state[256] = {};
    s.FillKeyboard(4, state);
    EXPECT_EQ(state[0x1C], 0x80); // Return
    EXPECT_EQ(state[0x39], 0x80); // Space
    EXPECT_EQ(state[0x2C], 0x80); // Z
    EXPECT_EQ(ScriptKeysOfKeyboard(state), RET | SP | Z);
    // Numpad Enter is a key of its own, which scripts do not name.
    unsigned char pad[256] = {};
    pad[0x9C] = 0x80;
    EXPECT_EQ(ScriptKeysOfKeyboard(pad), 0);
    // Every older key keeps its bit: a script of them reads as it always did.
    const char* const older[] = {"left", "right", "up", "down", "z", "x", "c", "v"};
    for (int k = 0; k < 8; ++k) {
        ASSERT_TRUE(s.Parse(std::string("1 1 ") + older[k] + "\n", &error)) << error;
        EXPECT_EQ(s.KeysAt(1), 1u << k) << older[k];
    }
}

} // namespace
