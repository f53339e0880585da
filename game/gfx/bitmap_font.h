// Fixed-width bitmap fonts: an image-pool picture cut into equal cells, one per
// character code of a contiguous range; up to eight fonts.
#pragma once

#include "d3d8.h"

#include <cstdint>

struct BitmapFont {
    int image;
    uint8_t first;
    uint8_t last;
    int width;
    int height;
    int perRow; // 0: not defined
};

constexpr int kBitmapFonts = 8;

extern BitmapFont bitmapFonts[kBitmapFonts];

void BitmapFontReset();
// Indices outside 0..7 are ignored.
void BitmapFontDefine(int font, int image, uint8_t first, uint8_t last, int width, int height, int perRow);
// One cell per byte, advancing by the cell width; codes outside the font show
// the glyph of its first code.
void BitmapFontDraw(int font, float x, float y, D3DCOLOR colour, const char* text);
// The same, each cell drawn scale times its size (signs bigger than any font).
void BitmapFontDrawScaled(int font, float x, float y, float scale, D3DCOLOR colour, const char* text);
