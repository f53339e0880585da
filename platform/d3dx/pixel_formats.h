// The texture formats both backends and our D3DX share: bytes per pixel and the
// exact conversions to and from 32-bit ARGB (X formats read as opaque).
#pragma once

#include "d3d8.h"

#include <cstdint>

namespace pixfmt {

// 0 for a format we do not hold in memory.
unsigned BytesPerPixel(D3DFORMAT format);
bool IsSupported(D3DFORMAT format);
// Bits of the red channel (8, 5 or 4): what dithering has to reach.
unsigned ColourBits(D3DFORMAT format);

// One pixel at p in format, as A8R8G8B8. Narrow channels are widened by bit
// replication (4-bit x becomes x * 17), as display hardware shows them.
uint32_t ReadArgb(D3DFORMAT format, const uint8_t* p);
// Writes argb into p in format, each channel truncated to its width.
void WriteArgb(D3DFORMAT format, uint8_t* p, uint32_t argb);
// As WriteArgb, but with an ordered 4x4 dither at pixel (x, y), so areas of one
// colour keep their average when the format has fewer bits. Exactly
// representable colours stay exact.
void WriteArgbDithered(D3DFORMAT format, uint8_t* p, uint32_t argb, unsigned x, unsigned y);

} // namespace pixfmt
