// Outlined, gradient-filled text through Cairo's font selection (fontconfig).
#include "assets_canvas.hpp"
#include "assets_text.hpp"

// Both measuring and drawing go through this selection, so TextWidth matches what TextDraw puts
// down. The weight is always normal; any extra boldness comes from the embolden stroke.
static void TextSelect(cairo_t* cr, const TextStyle& s) {
  cairo_select_font_face(cr, s.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, s.size);
}

// Returns the pen advance rather than the ink width. The save and restore keep the font selection
// from leaking into the caller.
double TextWidth(cairo_t* cr, const char* utf8, const TextStyle& s) {
  cairo_save(cr);
  TextSelect(cr, s);
  cairo_text_extents_t e;
  cairo_text_extents(cr, utf8, &e);
  cairo_restore(cr);
  return e.x_advance;
}

void TextDraw(cairo_t* cr, const char* utf8, double x, double cy, double anchor,
              const TextStyle& s) {
  cairo_save(cr);
  TextSelect(cr, s);
  cairo_text_extents_t e;
  cairo_text_extents(cr, utf8, &e);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // Centre on the ink of capitals and kana rather than on ascent/descent.
  double baseline = cy + s.size * 0.36;
  double left = x - anchor * e.x_advance;
  // The shadow is drawn first, under everything, and takes the outline's width, so its shape
  // matches the outlined text.
  if (s.shadow > 0) {
    cairo_move_to(cr, left + s.shadow, baseline + s.shadow);
    cairo_text_path(cr, utf8);
    ColourSet(cr, 0x000000, 0.45);
    if (s.outlineWidth > 0) {
      cairo_set_line_width(cr, s.outlineWidth);
      cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
  }
  cairo_move_to(cr, left, baseline);
  cairo_text_path(cr, utf8);
  // The outline is stroked before the fill, so the fill covers its inner half and only
  // outlineWidth / 2 shows outside the glyphs.
  if (s.outlineWidth > 0) {
    ColourSet(cr, s.outline);
    cairo_set_line_width(cr, s.outlineWidth);
    cairo_stroke_preserve(cr);
  }
  cairo_pattern_t* g = cairo_pattern_create_linear(0, baseline - s.size * 0.8, 0, baseline);
  ColourStop(g, 0, s.top);
  ColourStop(g, 1, s.bottom);
  cairo_set_source(cr, g);
  // Stroking with the gradient source thickens every glyph by embolden / 2 on each side.
  if (s.embolden > 0) {
    cairo_set_line_width(cr, s.embolden);
    cairo_stroke_preserve(cr);
  }
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}
