// Text drawing for titles, labels and font sheets: outlined, gradient-filled
// strings through Cairo with the IPA Gothic fonts.
#pragma once
#include <cairo.h>
#include <cstdint>

struct TextStyle {
  const char* family = "IPAGothic";
  double size = 16;
  uint32_t top = 0xffffff;     // fill gradient, top to bottom
  uint32_t bottom = 0xffffff;
  uint32_t outline = 0x1b1033;
  double outlineWidth = 0;     // 0: no outline
  double shadow = 0;           // drop-shadow offset in pixels, 0: none
  double embolden = 0;         // extra stroke in the fill colour to thicken thin strokes
};

// Width in pixels of text in the given style.
double TextWidth(cairo_t* cr, const char* utf8, const TextStyle& style);
// Draws text with its left end at x and its visual vertical centre at cy;
// anchor 0 left, 0.5 centre, 1 right.
void TextDraw(cairo_t* cr, const char* utf8, double x, double cy, double anchor,
              const TextStyle& style);
