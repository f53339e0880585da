// Pixel conversions between the texture formats and 32-bit ARGB.
#include "pixel_formats.h"

namespace pixfmt {

namespace {

// Widens a channel by bit replication so that the top value reaches 255 exactly: 4-bit 15 becomes
// 15 * 17 = 255, 5-bit 31 becomes 248 | 7 = 255, and 6-bit 63 becomes 252 | 3 = 255. Any other
// width, meaning 8, is returned unchanged.
uint32_t Widen(uint32_t v, unsigned bits)
{
    if (bits == 4)
        return v * 17;
    if (bits == 5)
        return (v << 3) | (v >> 2);
    if (bits == 6)
        return (v << 2) | (v >> 4);
    return v;
}

// Reads a 16-bit pixel as little-endian whatever the host byte order is. Store16 writes the same
// byte order back.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Each threshold from 0 to 15 appears once, so a flat area cycles through all 16 offsets over
// every 4x4 tile.
const uint8_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// floor(v * max / 255 + (2b + 1) / 32): a threshold between two levels.
uint32_t DitherChannel(uint32_t v, unsigned bits, unsigned b)
{
    // Worked example for v = 128, bits = 4: threshold 0 gives (61440 + 255) / 8160 = 7, and
    // threshold 15 gives (61440 + 7905) / 8160 = 8. A multiple of 17 such as 17k gives exactly k
    // for every threshold, because the added offset stays below 1.
    const uint32_t max = (1u << bits) - 1;
    const uint32_t q = (v * max * 32 + (2 * b + 1) * 255) / (255 * 32);
    return q > max ? max : q;
}

} // namespace

// Returns 0 for every format not listed, and IsSupported relies on that.
unsigned BytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R5G6B5:
        return 2;
    default:
        return 0;
    }
}

bool IsSupported(D3DFORMAT format) { return BytesPerPixel(format) != 0; }

// R5G6B5 reports 5 although its green channel has 6 bits. The 8-bit formats and unknown formats
// both report 8.
unsigned ColourBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 4;
    case D3DFMT_R5G6B5:
        return 5;
    default:
        return 8;
    }
}

// A8R8G8B8 bytes lie in memory as B, G, R, A. An unsupported format reads as 0.
uint32_t ReadArgb(D3DFORMAT format, const uint8_t* p)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    case D3DFMT_X8R8G8B8:
        return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | 0xFF000000u;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint32_t v = Load16(p);
        // In X4R4G4B4 the stored top nibble is ignored, so alpha is always read as 255.
        const uint32_t a = format == D3DFMT_X4R4G4B4 ? 255 : Widen(v >> 12, 4);
        return (a << 24) | (Widen((v >> 8) & 15, 4) << 16) | (Widen((v >> 4) & 15, 4) << 8) | Widen(v & 15, 4);
    }
    case D3DFMT_R5G6B5: {
        const uint32_t v = Load16(p);
        return 0xFF000000u | (Widen(v >> 11, 5) << 16) | (Widen((v >> 5) & 63, 6) << 8) | Widen(v & 31, 5);
    }
    default:
        return 0;
    }
}

void WriteArgb(D3DFORMAT format, uint8_t* p, uint32_t argb)
{
    // Truncation example: r = 0xFF gives 31 in R5G6B5, and r = 0x17 gives 1 in A4R4G4B4. The X
    // formats still store the alpha bits they are given.
    const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        p[3] = static_cast<uint8_t>(a);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        Store16(p, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        break;
    case D3DFMT_R5G6B5:
        Store16(p, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    default:
        break;
    }
}

void WriteArgbDithered(D3DFORMAT format, uint8_t* p, uint32_t argb, unsigned x, unsigned y)
{
    // Only the low two bits of x and y pick the threshold, so the pattern repeats every 4 pixels.
    const unsigned t = kBayer4[y & 3][x & 3];
    const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        Store16(p, (DitherChannel(a, 4, t) << 12) | (DitherChannel(r, 4, t) << 8) | (DitherChannel(g, 4, t) << 4) |
                       DitherChannel(b, 4, t));
        break;
    case D3DFMT_R5G6B5:
        Store16(p, (DitherChannel(r, 5, t) << 11) | (DitherChannel(g, 6, t) << 5) | DitherChannel(b, 5, t));
        break;
    default:
        // The 8-bit formats lose no bits and need no dither. An unsupported format writes nothing,
        // as in WriteArgb.
        WriteArgb(format, p, argb);
        break;
    }
}

} // namespace pixfmt
