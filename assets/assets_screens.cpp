// Full-screen pictures of the scenes (title, ranking, game over, ending, maker's
// logo) and the launcher's background and program icons.
#include "assets.hpp"
#include "assets_canvas.hpp"
#include "assets_scene.hpp"
#include "assets_sprites.hpp"
#include "assets_text.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

static TextStyle Style(const char* family, double size, uint32_t top, uint32_t bottom,
                       double outline, double shadow = 0) {
  TextStyle s;
  s.family = family;
  s.size = size;
  s.top = top;
  s.bottom = bottom;
  s.outlineWidth = outline;
  s.shadow = shadow;
  s.embolden = size * 0.03;
  return s;
}

// The texts of the pictures that carry words beside the title menu's. The
// Japanese ones are the original; a translation's pictures go to
// image/<language>/, which the game and the launcher prefer for that language.
struct ScreenTexts {
  const char* folder;         // "" for the original, else the language's folder
  const char* gameOverHint;   // the key that goes on from the game over
  const char* endingSentence; // under CONGRATULATIONS!
  const char* settings;       // the launcher's heading under the name
};

static const ScreenTexts kScreenTexts[] = {
    {"", "Z / ボタン1", "おめでとう！ 夜空に平和がもどった", "画面設定"},
    {"en", "Z / button 1", "Well done! Peace is back in the night sky", "Display settings"},
};

// The folder of a language's pictures, made when missing; "" when it cannot be.
static std::string ScreenFolder(const std::string& dir, const ScreenTexts& t) {
  if (t.folder[0] == '\0') return dir;
  std::string folder = dir + "/" + t.folder;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return "";
  return folder;
}

static void CalmPanel(cairo_t* cr, double x, double y, double w, double h, double alpha) {
  ShapeRoundRect(cr, x, y, w, h, 12);
  ColourSet(cr, 0x0c0a28, alpha);
  cairo_fill_preserve(cr);
  ColourSet(cr, 0xb9a4ff, 0.7);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

static void FoeRow(cairo_t* cr, double x, double y, int n, double step, double r) {
  for (int i = 0; i < n; ++i)
    FoeDraw(cr, x + i * step, y + (i % 2) * 6, r, i * 0.2, 1, i % 2 ? 0.6 : -0.6, false, 0);
}

// Title: the name big at the top, the subtitle under it; the menu (y 296-376,
// x 192-604) gets a calm panel, the characters stay at the sides.
static void Title(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  SceneSky(cr, 640, 480, 21, 0.45);
  SceneMoon(cr, 520, 90, 46);
  SceneCloud(cr, 160, 230, 320, 0.3);
  SceneHills(cr, 640, 480, 410, 9);
  ShipDraw(cr, 95, 70, 22, 0.7, 1, false, 0);
  FoeRow(cr, 60, 250, 2, 46, 15);
  FoeRow(cr, 560, 250, 2, 40, 14);
  TextDraw(cr, "クイルフェンゾルダー", 320, 150, 0.5,
           Style("IPAGothic", 54, 0xfffbe0, 0xffa020, 8, 4));
  TextDraw(cr, "〜クイルフェンの逆襲〜", 320, 212, 0.5,
           Style("IPAPGothic", 24, 0xffffff, 0xd0c0ff, 4, 2));
  for (int i = 0; i < 6; ++i)
    ShapeStar(cr, 60 + i * 104, 110 + (i % 2) * 80, 7, 2.5, 4, 0, Pal::Gold, 0.9, 0);
  CalmPanel(cr, 180, 286, 440, 100, 0.55);
  HeroPose p;
  p.armAngle = -1.6;
  p.holdingBall = true;
  p.mouth = 1;
  HeroDraw(cr, 92, 400, 30, p);
  TextDraw(cr, "PEBBLEMOON WORKS", 320, 462, 0.5, Style("IPAGothic", 12, 0xd8d0ff, 0xa098e0, 0));
  ok &= CanvasSave(c, dir, "title.png");
}

// Ranking: heading above y 96, two calm columns for the list drawn at
// x 52 and 340 from y 96 in 32-pixel lines.
static void Ranking(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  SceneSky(cr, 640, 480, 31, 0.4);
  SceneMoon(cr, 590, 40, 22);
  SceneHills(cr, 640, 480, 440, 13);
  TextDraw(cr, "RANKING", 320, 40, 0.5, Style("IPAGothic", 44, 0xfffbe0, 0xffa020, 6, 3));
  TextDraw(cr, "ランキング", 320, 78, 0.5, Style("IPAPGothic", 18, 0xffffff, 0xd0c0ff, 3));
  for (int col = 0; col < 2; ++col) {
    CalmPanel(cr, 36 + col * 288, 92, 280, 330, 0.6);
    for (int r = 0; r < 10; r += 2) {
      cairo_rectangle(cr, 42 + col * 288, 96 + r * 32 + 32, 268, 32);
      ColourSet(cr, 0x3a2f80, 0.25);
      cairo_fill(cr);
    }
  }
  for (int i = 0; i < 3; ++i)
    ShapeStar(cr, 60 + i * 40, 40, 10 - i * 2, 4 - i, 5, 0, Pal::Gold, 1, 1.2);
  HeroPose p;
  p.armAngle = -2.0;
  p.mouth = 1;
  HeroDraw(cr, 590, 440, 18, p);
  ok &= CanvasSave(c, dir, "rank.png");
}

// Game over: a rainy dusk, the hero slumped, monsters cheering; the middle band
// (where the banner grows) is kept quiet.
static void GameOverPicture(const std::string& dir, const ScreenTexts& t, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  SceneSky(cr, 640, 480, 41, 0.2);
  cairo_rectangle(cr, 0, 0, 640, 480);
  ColourSet(cr, 0x100820, 0.45);
  cairo_fill(cr);
  SceneCloud(cr, 200, 80, 400, 0.5);
  SceneCloud(cr, 480, 110, 360, 0.45);
  SceneHills(cr, 640, 480, 400, 17);
  Rng rng(43);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 140; ++i) {  // rain
    double x = rng.Range(0, 660), y = rng.Range(0, 480);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - 4, y + 14);
  }
  ColourSet(cr, 0x9aa8ff, 0.35);
  cairo_stroke(cr);
  HeroPose p;
  p.squashY = 0.8;
  p.squashX = 1.15;
  p.eyeOpen = 0;
  p.mouth = 2;
  p.armAngle = 1.4;
  HeroDraw(cr, 320, 410, 30, p);
  FoeRow(cr, 120, 380, 3, 40, 16);
  FoeRow(cr, 440, 380, 3, 40, 16);
  // A quiet hint of the key that goes on, low on the ground, out of the
  // banner's band; the scene waits for it without a limit.
  cairo_push_group(cr);
  TextDraw(cr, t.gameOverHint, 320, 462, 0.5, Style("IPAGothic", 13, 0xd8d0ff, 0xa098e0, 2.5));
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 0.75);
  ok &= CanvasSave(c, dir, "end01.png");
}

// Ending: fireworks over the hills, the hero cheering, the monsters fleeing.
static void Ending(const std::string& dir, const ScreenTexts& t, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  SceneSky(cr, 640, 480, 51, 0.5);
  SceneMoon(cr, 320, 250, 60);
  static const struct { double x, y, r; uint32_t col; } bursts[] = {
      {120, 110, 60, Pal::Gold}, {520, 90, 70, Pal::FoeLight}, {330, 60, 45, Pal::Shot},
      {560, 250, 40, 0x9dff8a}, {80, 260, 40, Pal::ShipLight}};
  for (const auto& b : bursts) {
    ShapeGlow(cr, b.x, b.y, b.r * 0.8, b.col, 0.35);
    for (int i = 0; i < 16; ++i) {
      double a = i * M_PI / 8;
      cairo_move_to(cr, b.x + std::cos(a) * b.r * 0.3, b.y + std::sin(a) * b.r * 0.3);
      cairo_line_to(cr, b.x + std::cos(a) * b.r, b.y + std::sin(a) * b.r);
      ColourSet(cr, b.col, 0.9);
      cairo_set_line_width(cr, 2.5);
      cairo_stroke(cr);
      ShapeStar(cr, b.x + std::cos(a) * b.r, b.y + std::sin(a) * b.r, 4, 1.5, 4, 0, 0xffffff, 1, 0);
    }
  }
  SceneHills(cr, 640, 480, 420, 23);
  TextDraw(cr, "CONGRATULATIONS!", 320, 180, 0.5, Style("IPAGothic", 44, 0xfffbe0, 0xffa020, 7, 3));
  TextDraw(cr, t.endingSentence, 320, 232, 0.5,
           Style("IPAPGothic", 22, 0xffffff, 0xd0c0ff, 4, 2));
  HeroPose p;
  p.armAngle = -1.5;
  p.mouth = 1;
  p.squashY = 1.08;
  HeroDraw(cr, 320, 370, 36, p);
  ShipDraw(cr, 560, 330, 16, 0.9, 0, true, 0);
  FoeRow(cr, 470, 420, 3, 40, 13);
  FoeRow(cr, 60, 420, 2, 40, 13);
  TextDraw(cr, "NEXT STAGE ▶ PUSH BUTTON", 320, 462, 0.5,
           Style("IPAGothic", 14, 0xffffff, 0xffe080, 3));
  ok &= CanvasSave(c, dir, "end02.png");
}

// The maker's mark: a pebble cradled by a crescent, on black.
static void StudioMark(cairo_t* cr, double cx, double cy, double r) {
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_arc_negative(cr, cx + r * 0.38, cy - r * 0.2, r * 0.88, 2 * M_PI, 0);
  ColourSet(cr, Pal::Moon);
  cairo_fill(cr);
  ShapeShadedBlob(cr, cx + r * 0.18, cy + r * 0.1, r * 0.42, r * 0.34, 0xd8e8ff, 0x7f9be0,
                  0x3a4aa0, 0);
  ShapeStar(cr, cx + r * 0.55, cy - r * 0.55, r * 0.16, r * 0.05, 4, 0, 0xffffff, 1, 0);
}

static void Logo(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(640, 480);
  cairo_t* cr = c.cr;
  ColourSet(cr, 0x000000);
  cairo_paint(cr);
  StudioMark(cr, 320, 200, 70);
  TextDraw(cr, "PEBBLEMOON WORKS", 320, 320, 0.5, Style("IPAGothic", 34, 0xffffff, 0xd8d0ff, 0));
  TextDraw(cr, "ぺブルムーン ワークス", 320, 360, 0.5, Style("IPAPGothic", 16, 0xb0a8e0, 0x9088c8, 0));
  ok &= CanvasSave(c, dir, "tovilogo.png");
}

// Launcher background: a soft panel behind the check boxes, hint and buttons
// (x 50-315, y 100-275); the art stays at the top and on the right.
static void LauncherBackground(const std::string& dir, const ScreenTexts& t, bool& ok) {
  Canvas c = CanvasNew(400, 300);
  cairo_t* cr = c.cr;
  SceneSky(cr, 400, 300, 61, 0.5);
  SceneMoon(cr, 360, 48, 24);
  SceneHills(cr, 400, 300, 268, 29);
  TextDraw(cr, "クイルフェンゾルダー", 20, 34, 0,
           Style("IPAGothic", 26, 0xfffbe0, 0xffa020, 4, 2));
  TextDraw(cr, t.settings, 22, 66, 0, Style("IPAPGothic", 14, 0xffffff, 0xd0c0ff, 3));
  ShapeRoundRect(cr, 38, 88, 290, 198, 12);
  ColourSet(cr, 0xf4f0ff, 0.88);
  cairo_fill_preserve(cr);
  ColourSet(cr, 0x6a5ac0);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  HeroPose p;
  p.armAngle = -1.7;
  p.holdingBall = true;
  p.mouth = 1;
  HeroDraw(cr, 362, 240, 22, p);
  FoeDraw(cr, 365, 130, 14, 0.3, 1, -0.6, false, 0);
  ok &= CanvasSave(c, dir, "launcher_bg.png");
}

static void Icons(const std::string& dir, bool& ok) {
  Canvas game = CanvasNew(64, 64);
  ShapeGlow(game.cr, 32, 32, 32, Pal::Shot, 0.35);
  HeroPose p;
  p.armAngle = -1.2;
  p.holdingBall = true;
  HeroDraw(game.cr, 30, 30, 19, p);
  ok &= CanvasSave(game, dir, "icon_game.png");
  Canvas launch = CanvasNew(64, 64);
  ShapeRoundRect(launch.cr, 2, 2, 60, 60, 14);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 64);
  ColourStop(g, 0, Pal::NightMid);
  ColourStop(g, 1, Pal::NightLow);
  cairo_set_source(launch.cr, g);
  cairo_fill_preserve(launch.cr);
  cairo_pattern_destroy(g);
  ColourSet(launch.cr, Pal::Ink);
  cairo_set_line_width(launch.cr, 2.5);
  cairo_stroke(launch.cr);
  SceneMoon(launch.cr, 22, 22, 10);
  // A monitor with a check mark: "screen settings".
  ShapeRoundRect(launch.cr, 18, 28, 36, 24, 4);
  ColourSet(launch.cr, 0xf4f0ff);
  cairo_fill_preserve(launch.cr);
  ColourSet(launch.cr, Pal::Ink);
  cairo_stroke(launch.cr);
  cairo_move_to(launch.cr, 27, 40);
  cairo_line_to(launch.cr, 33, 46);
  cairo_line_to(launch.cr, 45, 33);
  ColourSet(launch.cr, 0x30b050);
  cairo_set_line_width(launch.cr, 4);
  cairo_stroke(launch.cr);
  ok &= CanvasSave(launch, dir, "icon_launcher.png");
}

bool AssetsScreens(const std::string& dir) {
  bool ok = true;
  Title(dir, ok);
  Ranking(dir, ok);
  for (const ScreenTexts& t : kScreenTexts) {
    const std::string folder = ScreenFolder(dir, t);
    if (folder.empty()) {
      ok = false;
      continue;
    }
    GameOverPicture(folder, t, ok);
    Ending(folder, t, ok);
    LauncherBackground(folder, t, ok);
  }
  Logo(dir, ok);
  Icons(dir, ok);
  return ok;
}
