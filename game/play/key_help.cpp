// Hint lines, words and the pause sign (see key_help.h).
#include "play/key_help.h"

#include <cstring>

#include "gfx/bitmap_font.h"
#include "render/image_pool.h"
#include "render/quad.h"

const char* const kHelpPicture = "image\\help01.png";

namespace {

constexpr int kWordWidth = 128;
constexpr int kWordHeight = 16;
constexpr int kWordsPerRow = 4;
// Key names come from the font of 10 x 20 cells, at its own size: scaled
// down, its letters lose their even spacing.
constexpr int kKeyFont = 1;
constexpr float kKeyScale = 1.0f;
// Room a column's word takes at the least (the widest words are about this
// wide in their cell) and the gap between two columns.
constexpr float kWordRoom = 72.0f;
constexpr float kColumnGap = 16.0f;

float KeysWidth(const char* keys)
{
    return static_cast<float>(bitmapFonts[kKeyFont].width * static_cast<int>(std::strlen(keys))) * kKeyScale;
}

float ColumnWidth(const KeyHelpItem& item)
{
    const float keys = KeysWidth(item.keys);
    return keys > kWordRoom ? keys : kWordRoom;
}

} // namespace

void KeyHelpDrawWord(int word, float centreX, float y, D3DCOLOR colour)
{
    DrawImageCell(kHelpImage, centreX - kWordWidth / 2.0f, y, kWordWidth, kWordHeight, word % kWordsPerRow,
                  word / kWordsPerRow, colour, BlendAlpha);
}

void KeyHelpDrawKeys(const char* keys, float centreX, float y, D3DCOLOR colour)
{
    BitmapFontDrawScaled(kKeyFont, centreX - KeysWidth(keys) / 2.0f, y, kKeyScale, colour, keys);
}

void KeyHelpDrawLine(const KeyHelpItem* items, int count, float centreX, float y, D3DCOLOR colour)
{
    float width = 0;
    for (int i = 0; i < count; ++i)
        width += ColumnWidth(items[i]) + (i > 0 ? kColumnGap : 0.0f);
    float x = centreX - width / 2.0f;
    for (int i = 0; i < count; ++i) {
        const float column = ColumnWidth(items[i]);
        const float middle = x + column / 2.0f;
        KeyHelpDrawKeys(items[i].keys, middle, y, colour);
        KeyHelpDrawWord(items[i].word, middle, y + 18.0f, colour);
        x += column + kColumnGap;
    }
}

void KeyHelpDrawPauseSign(float y, D3DCOLOR colour)
{
    // The sign's band starts at the picture's y 128: cells of 512 x 128, the
    // second one's first 96 rows.
    DrawImageRect(kHelpImage, 64, y, 0, 128, 512, 224, 1.0f, 1.0f, 0, 0, 0, colour, BlendAlpha);
}
