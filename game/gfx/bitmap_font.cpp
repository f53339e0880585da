// The bitmap-font table and text drawing through the image pool.
#include "gfx/bitmap_font.h"

#include "render/image_pool.h"
#include "render/quad.h"

BitmapFont bitmapFonts[kBitmapFonts];

// Marks every font undefined by zeroing perRow only; the other fields keep their old values, but
// BitmapFontDrawScaled draws nothing for a font whose perRow is 0 or less.
void BitmapFontReset()
{
    for (BitmapFont& f : bitmapFonts)
        f.perRow = 0;
}

void BitmapFontDefine(int font, int image, uint8_t first, uint8_t last, int width, int height, int perRow)
{
    if (font < 0 || font >= kBitmapFonts)
        return;
    // The fields follow the struct's order, perRow last; defining a font with perRow 0 or less
    // leaves it undefined, so drawing with it does nothing.
    bitmapFonts[font] = {image, first, last, width, height, perRow};
}

void BitmapFontDraw(int font, float x, float y, D3DCOLOR colour, const char* text)
{
    BitmapFontDrawScaled(font, x, y, 1.0f, colour, text);
}

void BitmapFontDrawScaled(int font, float x, float y, float scale, D3DCOLOR colour, const char* text)
{
    if (font < 0 || font >= kBitmapFonts || text == nullptr)
        return;
    const BitmapFont& f = bitmapFonts[font];
    if (f.perRow <= 0)
        return;
    for (int i = 0; text[i] != '\0'; ++i) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        int column = 0, row = 0;
        // A code outside first..last keeps column and row 0, the first code's cell; for code 65
        // with first 32 and perRow 16, k is 33, giving column 1 and row 2.
        if (c >= f.first && c <= f.last) {
            const int k = static_cast<int>(c - f.first);
            column = k % f.perRow;
            row = k / f.perRow;
        }
        const int left = column * f.width, top = row * f.height;
        // Each byte moves one cell width times scale to the right of x, whatever its code; y never
        // changes, so a newline is drawn as a cell too.
        DrawImageRect(f.image, x + static_cast<float>(f.width * i) * scale, y, left, top, left + f.width,
                      top + f.height, scale, scale, 0, 0, 0, colour, BlendAlpha);
    }
}
