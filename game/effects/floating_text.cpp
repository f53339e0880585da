// The floating-text table: spawn into the lowest free slot, rise half a pixel
// a frame, fade out over the last 30 of 40 frames.
#include "effects/floating_text.h"

#include <cstring>

#include "gfx/bitmap_font.h"

FloatingText floatingTexts[kFloatingTexts];

namespace {

constexpr int kLife = 40;
// Fully opaque until this many frames are left, then 8 less opacity a frame:
// the last frame shown has 15.
constexpr int kFadeFrom = 30;
constexpr int kFadeStep = 8;
constexpr int kTextMax = 63;

} // namespace

void FloatingTextSpawn(float x, float y, const char* text, int font)
{
    for (FloatingText& f : floatingTexts) {
        if (f.active == 1)
            continue;
        f.x = x;
        f.y = y;
        f.vx = 0.0f;
        f.vy = -0.5f;
        f.alpha = 255;
        f.font = font;
        std::memset(f.text, 0, sizeof f.text);
        for (int i = 0; text != nullptr && i < kTextMax && text[i] != '\0'; ++i)
            f.text[i] = text[i];
        f.life = kLife;
        f.active = 1;
        return;
    }
}

void FloatingTextUpdateAll()
{
    for (FloatingText& f : floatingTexts) {
        if (f.active != 1)
            continue;
        f.life -= 1;
        f.x += f.vx;
        f.y += f.vy;
        if (f.life <= kFadeFrom) {
            f.alpha -= kFadeStep;
            if (f.alpha < 0)
                f.alpha = 0;
        }
        if (f.life <= 0)
            f.active = 0;
    }
}

void FloatingTextDrawAll()
{
    for (const FloatingText& f : floatingTexts)
        if (f.active == 1)
            BitmapFontDraw(f.font, f.x, f.y, static_cast<D3DCOLOR>(f.alpha & 0xFF) << 24 | 0x00FFFFFFu, f.text);
}

void FloatingTextClearAll() { std::memset(floatingTexts, 0, sizeof floatingTexts); }
