// The sound-file check (see wav_check.h).
#include "wav_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qzplat {

namespace {

uint32_t Le32(const unsigned char* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Starts(const unsigned char* bytes, size_t size, const char* magic)
{
    const size_t n = std::strlen(magic);
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

// The sample formats both decoders play. Those of a fixed sample size (PCM,
// float, A-law, mu-law) come in blocks of at most one frame; the others'
// own blocks are left to the decoder.
bool KnownFormat(uint16_t tag, uint16_t channels, uint16_t blockAlign, uint16_t bits)
{
    switch (tag) {
    case 0x0001: // PCM
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        break;
    case 0x0003: // IEEE float
        if (bits != 32)
            return false;
        break;
    case 0x0006: // A-law
    case 0x0007: // mu-law
        if (bits != 8)
            return false;
        break;
    case 0x0002: // Microsoft ADPCM
    case 0x0011: // IMA ADPCM
    case 0xFFFE: // extensible: the sub-format decides, as the decoder will
        return true;
    default:
        return false;
    }
    return blockAlign <= channels * (bits / 8);
}

bool WaveDecodable(const unsigned char* bytes, size_t size)
{
    bool format = false;
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t length = Le32(bytes + at + 4);
        const unsigned char* body = bytes + at + 8;
        const size_t left = size - (at + 8);
        if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
            if (length < 16 || left < 16)
                return false;
            const uint16_t tag = Le16(body), channels = Le16(body + 2), blockAlign = Le16(body + 12);
            const uint32_t rate = Le32(body + 4);
            const uint16_t bits = Le16(body + 14);
            if (channels == 0 || channels > 255 || rate == 0 || blockAlign == 0 ||
                !KnownFormat(tag, channels, blockAlign, bits))
                return false;
            format = true;
        } else if (std::memcmp(bytes + at, "data", 4) == 0) {
            // The samples follow the format; a data chunk cut short still
            // plays what it holds.
            return format;
        }
        if (length > left)
            return false;
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    return false;
}

} // namespace

bool SoundDecodable(const unsigned char* bytes, size_t size)
{
    if (Starts(bytes, size, "RIFF"))
        return size >= 12 && std::memcmp(bytes + 8, "WAVE", 4) == 0 && WaveDecodable(bytes, size);
    if (Starts(bytes, size, "OggS") || Starts(bytes, size, "fLaC") || Starts(bytes, size, "ID3"))
        return true;
    // An MPEG audio frame starts with eleven set bits.
    return size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

bool SoundFileDecodable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return SoundDecodable(bytes.data(), bytes.size());
}

} // namespace qzplat
