// PNG decoding for our D3DX: every colour type and bit depth libpng expands,
// to 32-bit ARGB, with damaged, truncated or oversized files refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngdec {

struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint32_t> argb; // top row first
};

// Larger images are refused before any pixel memory is taken.
constexpr unsigned kMaxDimension = 8192;
constexpr size_t kMaxPixels = size_t{4096} * 4096;

bool PngDecode(const uint8_t* data, size_t size, Image* out);
// Reads a whole file (game path, backslashes allowed); false when it cannot be read.
bool PngReadFile(const char* name, std::vector<uint8_t>* bytes);

} // namespace pngdec
