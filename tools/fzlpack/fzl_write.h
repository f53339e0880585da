// Writing FZL images: a 64-byte header and one zlib stream of the blue, green,
// red and alpha planes. Used by the fzlpack tool and by tests that need files.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace fzlwrite {

struct Fields {
    uint32_t dataSize = 0;
    uint32_t bitDepth = 32;
    uint32_t aux = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t fourth = 0; // the byte after "FZL", which readers ignore
};

inline void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline std::vector<uint8_t> Header(const Fields& f)
{
    std::vector<uint8_t> h(64, 0);
    h[0] = 'F';
    h[1] = 'Z';
    h[2] = 'L';
    h[3] = f.fourth;
    PutLe32(h, 12, f.dataSize);
    PutLe32(h, 16, f.bitDepth);
    PutLe32(h, 20, f.aux);
    PutLe32(h, 24, f.width);
    PutLe32(h, 28, f.height);
    return h;
}

// ARGB pixels, top row first, to the four planes B, G, R, A.
inline std::vector<uint8_t> Planes(uint32_t width, uint32_t height, const uint32_t* argb)
{
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> planes(n * 4);
    for (size_t i = 0; i < n; ++i) {
        planes[i] = static_cast<uint8_t>(argb[i]);
        planes[n + i] = static_cast<uint8_t>(argb[i] >> 8);
        planes[2 * n + i] = static_cast<uint8_t>(argb[i] >> 16);
        planes[3 * n + i] = static_cast<uint8_t>(argb[i] >> 24);
    }
    return planes;
}

inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// A complete file: header followed by the compressed planes.
inline std::vector<uint8_t> Build(uint32_t width, uint32_t height, const uint32_t* argb)
{
    Fields f;
    f.width = width;
    f.height = height;
    f.dataSize = width * height * 4;
    std::vector<uint8_t> file = Header(f);
    const std::vector<uint8_t> payload = Compress(Planes(width, height, argb));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

inline bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace fzlwrite
