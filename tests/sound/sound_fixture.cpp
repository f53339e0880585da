// The sound tests' working folder and file helpers.
#include "sound_fixture.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Enters a fresh folder named qz_sound, so the tests' relative paths such as sound/beep.wav land
// inside it.
void SoundTest::SetUp()
{
    ASSERT_TRUE(dir_.Enter("qz_sound"));
    std::filesystem::create_directories("sound");
    std::filesystem::create_directories("music");
}

void SoundTest::TearDown()
{
    dir_.Leave();
}

void SoundTest::WriteFile(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the bytes exactly as given, and any existing file is overwritten.
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string SoundTest::ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> SoundTest::ErrorLines()
{
    std::vector<std::string> lines;
    // If error.log does not exist, the text is empty and no lines are returned.
    std::string text = ReadFile("error.log");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is still kept, just without its "\n".
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

namespace {

void Put32(std::string& s, uint32_t v)
{
    // Little-endian, as WAV headers need: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

} // namespace

std::string SquareWav(int milliseconds, int amplitude)
{
    const uint32_t rate = 44100;
    // For example, 100 ms gives 44100 * 100 / 1000 = 4410 frames.
    const uint32_t frames = rate * static_cast<uint32_t>(milliseconds) / 1000;
    std::string s = "RIFF";
    // The 36 header bytes that follow this field, plus 2 bytes per mono 16-bit frame.
    Put32(s, 36 + frames * 2);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, rate);
    Put32(s, rate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        Put16(s, static_cast<uint16_t>(static_cast<int16_t>((i / 50) % 2 ? amplitude : -amplitude)));
    return s;
}
