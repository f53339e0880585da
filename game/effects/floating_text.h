// Rising score texts: 16 slots, each drifting up and fading out over 40 frames.
#pragma once

#include <cstdint>

struct FloatingText {
    float x, y;   // where the font draws it
    float vx, vy; // per frame
    int32_t font;
    char text[64]; // zero-terminated, at most 63 characters
    int32_t alpha; // 0..255
    int32_t life;  // frames left
    uint8_t active;
};

constexpr int kFloatingTexts = 16;

extern FloatingText floatingTexts[kFloatingTexts];

// Takes the lowest free slot; with all 16 in use the text is dropped.
void FloatingTextSpawn(float x, float y, const char* text, int font);
void FloatingTextUpdateAll();
void FloatingTextDrawAll();
void FloatingTextClearAll();
