// Effect sheets: the animated hit flash and the spark, smoke, ring and debris
// cells the particle bursts cut from.
#include "assets.hpp"
#include "assets_canvas.hpp"

#include <cmath>

// 16 frames of a star-shaped flash: it bursts, spins and thins out. The game
// shows the first eight; the rest keep the sheet usable for longer bursts.
static void HitFlash(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(256, 256);
  for (int f = 0; f < 16; ++f) {
    cairo_t* cr = c.cr;
    double k = f / 15.0;
    double cx = (f % 4) * 64 + 32, cy = (f / 4) * 64 + 32;
    double fade = 1.0 - 0.8 * k;
    ShapeGlow(cr, cx, cy, 14 + 14 * k, 0xfff4c0, fade);
    cairo_arc(cr, cx, cy, 8 + 20 * k, 0, 2 * M_PI);
    ColourSet(cr, Pal::Gold, fade);
    cairo_set_line_width(cr, 5 - 3.5 * k);
    cairo_stroke(cr);
    ShapeStar(cr, cx, cy, 14 + 14 * std::sin(k * M_PI * 0.8), 4 + 2 * k, 4, f * 0.18,
              Pal::White, fade, 0);
    for (int s = 0; s < 6; ++s) {  // sparks flying out
      double a = s * M_PI / 3 + 0.4;
      double d = 10 + 18 * k;
      ShapeStar(cr, cx + std::cos(a) * d, cy + std::sin(a) * d, 4 - 2 * k, 1.5, 4, a,
                s % 2 ? Pal::Shot : Pal::FoeLight, fade, 0);
    }
  }
  ok &= CanvasSave(c, dir, "hit01.png");
}

// particle01: eight 32 sparks in row 0, a 64 smoke puff at (0,64), a 128 ring
// at (0,128).
static void ParticleSheet1(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(256, 256);
  cairo_t* cr = c.cr;
  static const uint32_t colours[8] = {Pal::Gold, Pal::FoeLight, Pal::Shot, 0xfff7e0,
                                      0xff8a5c, 0x9dff8a, 0xb59cff, 0xffe34d};
  for (int i = 0; i < 8; ++i) {
    double cx = i * 32 + 16, cy = 16;
    ShapeGlow(cr, cx, cy, 15, colours[i], 0.6);
    int points = 4 + i % 3;
    ShapeStar(cr, cx, cy, 12 - (i % 2) * 2, 3.5, points, i * 0.3, colours[i], 1, 0);
    ShapeStar(cr, cx, cy, 6, 2, points, i * 0.3, Pal::White, 0.9, 0);
  }
  Rng rng(11);
  for (int i = 0; i < 9; ++i) {  // smoke: overlapping soft lilac puffs
    double a = i * 2 * M_PI / 9;
    double x = 32 + std::cos(a) * 12 * rng.Range(0.7, 1.1);
    double y = 96 + std::sin(a) * 12 * rng.Range(0.7, 1.1);
    ShapeGlow(cr, x, y, rng.Range(13, 17), 0xd8d0f0, 0.7);
  }
  ShapeGlow(cr, 32, 96, 18, 0xf4f0ff, 0.6);
  cairo_pattern_t* ring = cairo_pattern_create_radial(64, 192, 34, 64, 192, 62);
  ColourStop(ring, 0.0, 0xffffff, 0);
  ColourStop(ring, 0.55, 0xfff6d0, 0.9);
  ColourStop(ring, 0.7, 0xffffff, 1.0);
  ColourStop(ring, 1.0, 0xb0e8ff, 0);
  cairo_set_source(cr, ring);
  cairo_arc(cr, 64, 192, 62, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  ok &= CanvasSave(c, dir, "particle01.png");
}

static void Shard(cairo_t* cr, double cx, double cy, double size, double rot, int kind,
                  uint32_t base, uint32_t light, double outline) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, rot);
  if (kind == 0) {  // a quill
    cairo_move_to(cr, -size, size * 0.25);
    cairo_line_to(cr, size, 0);
    cairo_line_to(cr, -size, -size * 0.25);
    cairo_close_path(cr);
  } else if (kind == 1) {  // a rounded chip
    ShapeEllipsePath(cr, 0, 0, size * 0.7, size * 0.5);
  } else if (kind == 2) {  // a star
    ShapeSpikyPath(cr, 0, 0, size * 0.4, size, 5, 0);
  } else {  // a triangle chunk
    cairo_move_to(cr, 0, -size);
    cairo_line_to(cr, size * 0.8, size * 0.6);
    cairo_line_to(cr, -size * 0.8, size * 0.5);
    cairo_close_path(cr);
  }
  cairo_pattern_t* g = cairo_pattern_create_linear(-size, -size, size, size);
  ColourStop(g, 0, light);
  ColourStop(g, 1, base);
  cairo_set_source(cr, g);
  cairo_pattern_destroy(g);
  if (outline > 0) {
    cairo_fill_preserve(cr);
    ColourSet(cr, Pal::Ink);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// particle02: row 0 debris of a hit monster (quills, chips); row 1 bright gold
// and white pieces for the hero's burst (drawn additively).
static void ParticleSheet2(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(256, 64);
  for (int i = 0; i < 8; ++i) {
    uint32_t base = i % 3 == 2 ? Pal::Shot : Pal::Foe;
    Shard(c.cr, i * 32 + 16, 16, 9 + i % 3, i * 0.7, i % 4, base, Pal::FoeLight, 1.2);
  }
  for (int i = 0; i < 8; ++i) {
    double cx = i * 32 + 16, cy = 48;
    ShapeGlow(c.cr, cx, cy, 14, i % 2 ? Pal::Gold : 0xffffff, 0.55);
    Shard(c.cr, cx, cy, 8 + i % 3, i * 0.9, (i + 2) % 4, Pal::Gold, Pal::White, 0);
  }
  ok &= CanvasSave(c, dir, "particle02.png");
}

bool AssetsEffects(const std::string& dir) {
  bool ok = true;
  HitFlash(dir, ok);
  ParticleSheet1(dir, ok);
  ParticleSheet2(dir, ok);
  return ok;
}
