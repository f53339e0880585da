// PNG decoding for our D3DX in the web build, by the page's decoder (fast-png):
// expanded to 8-bit ARGB exactly as the desktop's libpng path does (palette
// and grey expanded, 16 bits cut to their high byte, tRNS to alpha, opaque
// alpha added), with no colour management and no premultiplied alpha.
#include "png_decode.h"

#include <emscripten.h>

#include <cstring>

// Decodes size bytes at data into width*height ARGB words at out; false for a
// damaged file. The page checks the sizes against the header read here.
EM_JS(int, qz_png_decode, (const uint8_t* data, int size, uint32_t* out, int width, int height), {
    return Module.qzDecodePng(HEAPU8.slice(data, data + size), out, width, height) ? 1 : 0;
});

namespace pngdec {

namespace {

uint32_t ReadBe32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

} // namespace

bool PngDecode(const uint8_t* data, size_t size, Image* out)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature and the header chunk, whose sizes decide before any pixel
    // memory is taken.
    if (data == nullptr || size < 33 || size > 0x7FFFFFFF || std::memcmp(data, kSignature, 8) != 0 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = ReadBe32(data + 16), h = ReadBe32(data + 20);
    if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension || static_cast<size_t>(w) * h > kMaxPixels)
        return false;
    out->argb.assign(static_cast<size_t>(w) * h, 0);
    if (!qz_png_decode(data, static_cast<int>(size), out->argb.data(), static_cast<int>(w), static_cast<int>(h))) {
        out->argb.clear();
        return false;
    }
    out->width = w;
    out->height = h;
    return true;
}

} // namespace pngdec
