// The playfield pictures: background, frame overlay, light overlay, side panel,
// and the stage-clear and game-over banners; also the shared night landscape.
#include "assets.hpp"
#include "assets_canvas.hpp"
#include "assets_scene.hpp"
#include "assets_text.hpp"

#include <cmath>

// Fills the night gradient, then scatters stars from a seeded Rng, so the same seed always gives
// the same sky. The count is w*h*density/1000, cut to an int: 640x480 at 0.35 gives 107 stars.
// They stay in the top 80% of the height, where hills are less likely to cover them.
void SceneSky(cairo_t* cr, double w, double h, unsigned seed, double density) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  ColourStop(g, 0, Pal::NightTop);
  ColourStop(g, 0.6, Pal::NightMid);
  ColourStop(g, 1, Pal::NightLow);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  Rng rng(seed);
  int count = int(w * h * density / 1000.0);
  for (int i = 0; i < count; ++i) {
    double x = rng.Range(0, w), y = rng.Range(0, h * 0.8);
    double s = rng.Unit();
    // 30% of stars are warm, 35% blue and 35% white. The second Unit() is drawn only when the
    // first is 0.3 or more, so stars use different numbers of draws. Changing this line moves
    // every later star.
    uint32_t tint = rng.Unit() < 0.3 ? 0xfff2c0 : (rng.Unit() < 0.5 ? 0xcfe0ff : 0xffffff);
    // Stars with s above 0.93, about 7%, get a glow and a four-point star. The rest are dots whose
    // radius (0.5 to 1.5) and alpha (0.35 to 0.95) grow together with s.
    if (s > 0.93) {
      ShapeGlow(cr, x, y, 6, tint, 0.5);
      ShapeStar(cr, x, y, 4, 1, 4, 0, tint, 0.95, 0);
    } else {
      cairo_arc(cr, x, y, 0.5 + s, 0, 2 * M_PI);
      ColourSet(cr, tint, 0.35 + 0.6 * s);
      cairo_fill(cr);
    }
  }
}

void SceneMoon(cairo_t* cr, double cx, double cy, double r) {
  // The halo, three radii wide, is drawn first so the disc covers its middle. The gradient's focus
  // sits 0.3r up and left, so the moon is lit from that side.
  ShapeGlow(cr, cx, cy, r * 3, 0xfff0c0, 0.35);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
  ColourStop(g, 0, 0xfffbe6);
  ColourStop(g, 1, 0xf5d98a);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Crater offsets and radii are in units of r, so the craters scale with any moon size.
  static const double craters[3][3] = {{0.3, -0.2, 0.18}, {-0.25, 0.3, 0.13}, {0.1, 0.45, 0.09}};
  for (auto& k : craters) {
    cairo_arc(cr, cx + k[0] * r, cy + k[1] * r, k[2] * r, 0, 2 * M_PI);
    ColourSet(cr, 0xe0bf70, 0.55);
    cairo_fill(cr);
  }
}

// Five glows spaced 0.2w apart are centred on cx, since i-2 runs from -2 to 2. Radii follow
// (i*7)%3 = 0,1,2,0,1, giving 0.16, 0.22, 0.28, 0.16 and 0.22 of w. The 0.45 y-scale flattens each
// glow, and save/restore keeps that scale from leaking.
void SceneCloud(cairo_t* cr, double cx, double cy, double w, double alpha) {
  for (int i = 0; i < 5; ++i) {
    double x = cx + (i - 2) * w * 0.2;
    double r = w * (0.16 + 0.06 * ((i * 7) % 3));
    cairo_save(cr);
    cairo_translate(cr, x, cy);
    cairo_scale(cr, 1, 0.45);
    ShapeGlow(cr, 0, 0, r, 0x8a86d8, alpha);
    cairo_restore(cr);
  }
}

// Traces the ridge every 4 px from the bottom-left corner and closes along the bottom. The sine
// weights add to 1, so the edge stays within baseY±amp. The gradient starts at baseY-amp, the
// highest the ridge can reach.
static void HillRidge(cairo_t* cr, double w, double h, double baseY, double amp, double freq,
                      double phase, uint32_t top, uint32_t bottom) {
  cairo_move_to(cr, 0, h);
  for (double x = 0; x <= w; x += 4)
    cairo_line_to(cr, x, baseY - amp * (0.6 * std::sin(x * freq + phase) +
                                        0.4 * std::sin(x * freq * 2.3 + phase * 1.7)));
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, baseY - amp, 0, h);
  ColourStop(g, 0, top);
  ColourStop(g, 1, bottom);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// The walls are 2s wide and 1.4s tall, and the roof's apex is at y-2s. The glow comes after the
// walls, so the window light spills over them.
static void Cottage(cairo_t* cr, double x, double y, double s) {
  cairo_rectangle(cr, x - s, y - s, s * 2, s * 1.4);
  ColourSet(cr, 0x141233);
  cairo_fill(cr);
  cairo_move_to(cr, x - s * 1.3, y - s);
  cairo_line_to(cr, x, y - s * 2);
  cairo_line_to(cr, x + s * 1.3, y - s);
  cairo_close_path(cr);
  ColourSet(cr, 0x100e2a);
  cairo_fill(cr);
  ShapeGlow(cr, x, y - s * 0.4, s * 2.2, 0xffc860, 0.35);
  cairo_rectangle(cr, x - s * 0.35, y - s * 0.65, s * 0.7, s * 0.55);
  ColourSet(cr, 0xffd870);
  cairo_fill(cr);
}

void SceneHills(cairo_t* cr, double w, double h, double baseY, unsigned seed) {
  // Draws come in a fixed order: far phase, four cottages of two draws each, near phase, then the
  // tufts. Reordering them shifts every placement for a given seed.
  Rng rng(seed);
  HillRidge(cr, w, h, baseY - 50, 26, 0.011, rng.Range(0, 6), Pal::HillFar, Pal::Hill);
  // Cottages sit between baseY-22 and baseY-8, inside the far hill's fill. The near ridge, drawn
  // next and reaching up to baseY-18, can hide the lower ones.
  for (int i = 0; i < 4; ++i) Cottage(cr, rng.Range(20, w - 20), baseY - 22 + rng.Range(0, 14), 5);
  HillRidge(cr, w, h, baseY, 18, 0.017, rng.Range(0, 6), 0x1e2254, 0x0c0e26);
  // Grass tufts along the near ridge catch the moonlight.
  for (int i = 0; i < int(w / 14); ++i) {
    double x = rng.Range(0, w), y = baseY + rng.Range(8, 30);
    cairo_move_to(cr, x - 3, y);
    cairo_line_to(cr, x, y - 6);
    cairo_line_to(cr, x + 3, y);
    ColourSet(cr, 0x3b4a8a, 0.6);
    cairo_fill(cr);
  }
}

// Playfield: sky, moon up right, hills low; the strip y 448-480 is where the hero
// walks, so the ground there is flat and plain.
static void Playfield(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  SceneSky(c.cr, 640, 480, 101, 0.35);
  SceneMoon(c.cr, 440, 70, 30);
  SceneCloud(c.cr, 130, 150, 260, 0.25);
  SceneCloud(c.cr, 400, 250, 300, 0.18);
  SceneHills(c.cr, 640, 480, 420, 7);
  // A flat band from y 446 to the bottom covers the hills there. The near ridge can reach y 438,
  // so the walking strip stays plain.
  cairo_rectangle(c.cr, 0, 446, 640, 34);
  ColourSet(c.cr, 0x161638);
  cairo_fill(c.cr);
  // A light 3-px line, y 444 to 447, marks the ground's edge just above the band.
  cairo_rectangle(c.cr, 0, 444, 640, 3);
  ColourSet(c.cr, 0x5a5aa8);
  cairo_fill(c.cr);
  ok &= CanvasSave(c, dir, "bg_01.png");
}

// Overlay: a rounded frame with a soft inner shadow around the playfield
// (x 0-529); transparent inside so the action shows through.
static void FrameOverlay(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  // Ten strokes step one pixel inward each time while alpha falls from 0.09 to 0.009, so the
  // shadow fades toward the inside.
  for (int i = 0; i < 10; ++i) {
    ShapeRoundRect(cr, 4 + i, 4 + i, 522 - 2 * i, 472 - 2 * i, 18);
    ColourSet(cr, 0x05051a, 0.09 * (10 - i) / 10.0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  // With the even-odd rule, the full rectangle plus the rounded one fills only the area outside
  // the frame. The playfield inside stays transparent.
  cairo_rectangle(cr, 0, 0, 640, 480);
  ShapeRoundRect(cr, 5, 5, 520, 470, 16);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  ColourSet(cr, 0x241a55);
  cairo_fill(cr);
  ShapeRoundRect(cr, 5, 5, 520, 470, 16);
  ColourSet(cr, 0xb9a4ff);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  ShapeRoundRect(cr, 2, 2, 526, 476, 19);
  ColourSet(cr, Pal::Gold, 0.8);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  for (double x : {5.0, 525.0})
    for (double y : {5.0, 475.0}) ShapeStar(cr, x, y, 7, 2.5, 4, 0, Pal::Gold, 1, 1);
  ok &= CanvasSave(c, dir, "bg_02.png");
}

// Light: glows added onto the picture (black adds nothing).
static void LightOverlay(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  // Opaque black first, so every pixel without a glow adds nothing.
  ColourSet(cr, 0x000000);
  cairo_paint(cr);
  // This glow matches the playfield's moon at 440,70. The next one is centred below the canvas, so
  // only its top shows.
  ShapeGlow(cr, 440, 70, 120, 0x6a5a30, 0.8);
  ShapeGlow(cr, 265, 500, 260, 0x30204a, 0.8);
  ShapeGlow(cr, 60, 40, 140, 0x14204a, 0.7);
  Rng rng(5);
  for (int i = 0; i < 6; ++i)
    ShapeGlow(cr, rng.Range(30, 500), rng.Range(380, 440), 40, 0x503a10, 0.6);
  ok &= CanvasSave(c, dir, "bg_light.png");
}

// Built once by an immediately run lambda and shared by every panel label.
static const TextStyle kPanelLabel = [] {
  TextStyle s;
  s.family = "IPAGothic";
  s.size = 13;
  s.top = 0xfff4c8;
  s.bottom = Pal::Gold;
  s.outlineWidth = 2.5;
  return s;
}();

// Side panel, drawn at x 530: labels sit just above the numbers the game prints
// at y 48, 96, 144 and 240 (24 high, x 8-104 in the panel); life icons from 288.
static void SidePanel(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(110, 480);
  cairo_t* cr = c.cr;
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 110, 0);
  ColourStop(g, 0, 0x2a1f62);
  ColourStop(g, 1, 0x17123d);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  Rng rng(3);
  for (int i = 0; i < 40; ++i) {
    cairo_arc(cr, rng.Range(0, 110), rng.Range(0, 480), rng.Range(0.4, 1.2), 0, 2 * M_PI);
    ColourSet(cr, 0xffffff, rng.Range(0.15, 0.5));
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 0, 3, 480);
  ColourSet(cr, 0xb9a4ff);
  cairo_fill(cr);
  struct Slot { const char* label; double y; };
  static const Slot slots[] = {{"HI-SCORE", 48}, {"SCORE", 96}, {"NEXT", 144}, {"STAGE", 240}};
  // Each label is drawn 8 px above its slot's y. The box runs from y-1, 26 high and x 5 to 107, so
  // it wraps the 24-high number the game prints at x 8 to 104.
  for (const Slot& s : slots) {
    TextDraw(cr, s.label, 8, s.y - 8, 0, kPanelLabel);
    ShapeRoundRect(cr, 5, s.y - 1, 102, 26, 5);
    ColourSet(cr, 0x0a0820, 0.75);
    cairo_fill_preserve(cr);
    ColourSet(cr, 0x6a5ac0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  TextDraw(cr, "LIFE", 8, 286, 0, kPanelLabel);
  // The LIFE box covers y 296 to 372, starting just below the icons' 288 line.
  ShapeRoundRect(cr, 5, 296, 102, 76, 8);
  ColourSet(cr, 0x0a0820, 0.45);
  cairo_fill(cr);
  SceneMoon(cr, 40, 420, 14);
  ShapeStar(cr, 70, 400, 5, 2, 4, 0, Pal::Gold, 0.9, 0);
  ok &= CanvasSave(c, dir, "bg_03.png");
}

// Outline, shadow and bolding scale with the size: size 50 gives an outline of 8, a shadow of 4
// and bolding of 2.
static TextStyle BannerStyle(double size, uint32_t top, uint32_t bottom) {
  TextStyle s;
  s.family = "IPAGothic";
  s.size = size;
  s.top = top;
  s.bottom = bottom;
  s.outlineWidth = size * 0.16;
  s.shadow = size * 0.08;
  s.embolden = size * 0.04;
  return s;
}

// Banners are 512 wide and scaled in x by the scenes, so they read at any width.
static void Banner(cairo_t* cr, double y, double h, uint32_t band, const char* text,
                   const char* sub, uint32_t top, uint32_t bottom) {
  // The band's alpha rises from 0 to 0.85 by 20% of h, holds until 80%, then falls back to 0. The
  // gold lines sit at those two points. For h 128, the lines fall at y 25.6 and 102.4, the title
  // at 57.6 and the subtitle at 92.2.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  ColourStop(g, 0, band, 0.0);
  ColourStop(g, 0.2, band, 0.85);
  ColourStop(g, 0.8, band, 0.85);
  ColourStop(g, 1, band, 0.0);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, y, 512, h);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  for (double ly : {y + h * 0.2, y + h * 0.8}) {
    cairo_rectangle(cr, 16, ly - 1, 480, 2);
    ColourSet(cr, Pal::Gold, 0.9);
    cairo_fill(cr);
  }
  TextDraw(cr, text, 256, y + h * 0.45, 0.5, BannerStyle(50, top, bottom));
  // The subtitle drops the bolding and uses a fixed outline of 3 instead of the scaled one.
  TextStyle small = BannerStyle(15, 0xffffff, 0xe0e0ff);
  small.embolden = 0;
  small.outlineWidth = 3;
  TextDraw(cr, sub, 256, y + h * 0.72, 0.5, small);
}

static void Banners(const std::string& dir, bool& ok) {
  Canvas clear = CanvasNew(512, 128);
  Banner(clear.cr, 0, 128, 0x2a1f62, "STAGE CLEAR", "ステージクリア！", 0xfffbe0, 0xffb830);
  for (int i = 0; i < 5; ++i) ShapeStar(clear.cr, 40 + i * 108, 20 + (i % 2) * 90, 8, 3, 5, i,
                                        Pal::Gold, 1, 1.2);
  ok &= CanvasSave(clear, dir, "clear.png");
  // The game-over canvas is full height with its band at y 150 to 290. Everything outside the band
  // stays transparent.
  Canvas over = CanvasNew(512, 480);
  Banner(over.cr, 150, 140, 0x1a0a24, "GAME OVER", "ゲームオーバー", 0xffd0e0, 0xe0306a);
  ok &= CanvasSave(over, dir, "gameover.png");
}

bool AssetsPictures(const std::string& dir) {
  // Every picture is still attempted after a failure. Any failed save makes the result false.
  bool ok = true;
  Playfield(dir, ok);
  FrameOverlay(dir, ok);
  LightOverlay(dir, ok);
  SidePanel(dir, ok);
  Banners(dir, ok);
  return ok;
}
