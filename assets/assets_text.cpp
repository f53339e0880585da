// The six bitmap-font sheets (one glyph per cell, codes first..last row by row)
// and the title menu rows.
#include "assets.hpp"
#include "assets_canvas.hpp"
#include "assets_text.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

struct FontSheet {
  const char* file;
  int first, last, width, height, perRow;
  TextStyle style;
};

static TextStyle FontStyle(double size, uint32_t top, uint32_t bottom, double outline) {
  TextStyle s;
  s.family = "IPAGothic";
  s.size = size;
  s.top = top;
  s.bottom = bottom;
  s.outlineWidth = outline;
  s.embolden = size * 0.05;  // a touch heavier so digits read like a score counter
  return s;
}

static TextStyle RankingDigitStyle() {
  TextStyle s = FontStyle(26, 0xffffff, 0x9fd8ff, 4);
  s.outline = 0x120a26;
  s.shadow = 1.5;
  return s;
}

// Character code to UTF-8 as the game's code page shows it: ASCII, and the
// half-width katakana at 0xA1-0xDF; other codes have no glyph.
static std::string FontGlyph(int code) {
  if (code >= 33 && code <= 126) return std::string(1, char(code));
  if (code >= 0xA1 && code <= 0xDF) {
    unsigned u = 0xFF61 + (code - 0xA1);
    std::string s;
    s += char(0xE0 | (u >> 12));
    s += char(0x80 | ((u >> 6) & 0x3F));
    s += char(0x80 | (u & 0x3F));
    return s;
  }
  return "";
}

// Centres the glyph's ink horizontally and puts the capitals' middle on the
// cell's middle, squeezing glyphs that would not fit the cell's width.
static void FontCell(cairo_t* cr, const std::string& glyph, double x, double y, double w,
                     double h, const TextStyle& s) {
  cairo_save(cr);
  cairo_select_font_face(cr, s.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, s.size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, glyph.c_str(), &e);
  cairo_restore(cr);
  double room = w - s.outlineWidth - 1;
  double squeeze = e.width > room ? room / e.width : 1.0;
  double inkMid = e.x_bearing + e.width / 2;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x + w / 2, y);
  cairo_scale(cr, squeeze, 1);
  TextDraw(cr, glyph.c_str(), -inkMid, h / 2, 0, s);
  cairo_restore(cr);
}

static bool FontWrite(const std::string& dir, const FontSheet& f) {
  int count = f.last - f.first + 1;
  int rows = (count + f.perRow - 1) / f.perRow;
  Canvas c = CanvasNew(f.perRow * f.width, rows * f.height);
  for (int k = 0; k < count; ++k) {
    std::string g = FontGlyph(f.first + k);
    if (g.empty()) continue;
    FontCell(c.cr, g, (k % f.perRow) * f.width, (k / f.perRow) * f.height, f.width, f.height,
             f.style);
  }
  return CanvasSave(c, dir, f.file);
}

// The title menu's item rows (rows 0, 1, 2 and 5 of 20 pixels, as the title
// scene draws them). The Japanese rows are the original; each translation has
// its own file under image/<language>/, which the game prefers when the
// player's locale asks for that language.
struct MenuItems {
  const char* folder;  // "" for the original, else the language's folder
  const char* start;
  const char* ranking;
  const char* hitBox;
  const char* quit;
};

// A little smaller than the row, so that a clear gap stays between two items.
static TextStyle MenuStyle() {
  TextStyle s;
  s.family = "IPAPGothic";
  s.size = 14.5;
  s.top = 0xffffff;
  s.bottom = 0xffe6a8;
  s.outlineWidth = 3;
  s.embolden = 0.5;
  return s;
}

// How far the ink of the lowest of some texts reaches below their baseline.
static double MenuInkBelowBaseline(cairo_t* cr, const char* const* texts, int count,
                                   const TextStyle& s) {
  cairo_save(cr);
  cairo_select_font_face(cr, s.family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, s.size);
  double below = 0;
  for (int i = 0; i < count; ++i) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, texts[i], &e);
    below = std::max(below, e.y_bearing + e.height);
  }
  cairo_restore(cr);
  return below;
}

// Puts a line of text low in its 20-pixel menu row, on a baseline shared by
// every row (below: how far the lowest ink of them all reaches under it),
// that lowest ink and its outline ending on the row's last pixel. The title's
// cursor bar covers the lower half of the chosen row and is opaque along its
// bottom edge: so it glows behind the chosen item itself, and the gap between
// two items falls where the bar is clear.
static void MenuRowText(cairo_t* cr, const char* text, double x, int row, double below,
                        const TextStyle& s) {
  // TextDraw puts the baseline at cy + 0.36 size.
  double baseline = row * 20 + 20 - (s.outlineWidth + s.embolden) / 2 - below;
  TextDraw(cr, text, x, baseline - s.size * 0.36, 0, s);
}

static const MenuItems kMenus[] = {
    {"", "ゲームスタート", "ランキング", "あたり判定表示", "ゲーム終了"},
    {"en", "Start Game", "Ranking", "Show Hit Box", "Quit"},
};

// A language's menu rows (menu01) and the hit-box item's ON/OFF rows that
// follow it on its line (menu02), all on one baseline.
static bool MenuItemsWrite(const std::string& dir, const MenuItems& m) {
  TextStyle s = MenuStyle();
  Canvas menu = CanvasNew(256, 128);
  const struct { int row; const char* text; } items[] = {
      {0, m.start}, {1, m.ranking}, {2, m.hitBox}, {5, m.quit}};
  const char* texts[] = {m.start, m.ranking, m.hitBox, m.quit};
  const double below = MenuInkBelowBaseline(menu.cr, texts, 4, s);
  for (const auto& it : items) {
    // The hit-box item is followed by its ON/OFF state at x 348 (140 pixels
    // after the item's cell starts at 208, the text 16 pixels in).
    if (TextWidth(menu.cr, it.text, s) > 140 - 16 - 4) {
      std::fprintf(stderr, "menu item too wide: %s\n", it.text);
      return false;
    }
    MenuRowText(menu.cr, it.text, 16, it.row, below, s);
  }
  std::string folder = dir;
  if (m.folder[0] != '\0') {
    folder += std::string("/") + m.folder;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // Drawn at x 348, right after the hit-box item.
  Canvas state = CanvasNew(256, 40);
  TextStyle off = s, on = s;
  off.top = 0xb0b4d8;
  off.bottom = 0x8088b8;
  on.top = 0xe8ffb0;
  on.bottom = 0x60e070;
  MenuRowText(state.cr, ": OFF", 4, 0, below, off);
  MenuRowText(state.cr, ": ON", 4, 1, below, on);
  return CanvasSave(menu, folder, "menu01.png") && CanvasSave(state, folder, "menu02.png");
}

// The Japanese rows are the original; each translation has its own files
// under image/<language>/, which the game prefers when the player's locale
// asks for that language.
static bool MenuWrite(const std::string& dir) {
  static const MenuItems kMenus[] = {
      {"", "ゲームスタート", "ランキング", "あたり判定表示", "ゲーム終了"},
      {"en", "Start Game", "Ranking", "Show Hit Box", "Quit"},
  };
  bool ok = true;
  for (const MenuItems& m : kMenus) ok &= MenuItemsWrite(dir, m);
  return ok;
}

// The words of the key hints, the pause sign and the result's labels
// (help01): cells of 128 x 16, four to a row, each word centred in its cell;
// the sign fills the 512 x 96 band from y 128. The game puts the names of the
// bound keys beside the words, so only the words are pictures.
struct HelpTexts {
  const char* folder;  // "" for the original, else the language's folder
  const char* words[13];
  const char* sign;
};

static bool HelpWordsWrite(const std::string& dir, const HelpTexts& t) {
  TextStyle word;
  word.family = "IPAPGothic";
  word.size = 12;
  word.top = 0xffffff;
  word.bottom = 0xe0dcff;
  word.outlineWidth = 2.5;
  word.embolden = 0.3;
  // The result's labels (cells 11 and 12) in the panel's gold, larger.
  TextStyle label = word;
  label.size = 15;
  label.top = 0xffffff;
  label.bottom = 0xffd070;
  label.outlineWidth = 3;
  TextStyle sign;
  sign.family = "IPAGothic";
  sign.size = 80;
  sign.top = 0xffffff;
  sign.bottom = 0xd8c8ff;
  sign.outlineWidth = 5;
  sign.embolden = 2;
  Canvas c = CanvasNew(512, 224);
  for (int i = 0; i < 13; ++i) {
    const TextStyle& s = i >= 11 ? label : word;
    if (TextWidth(c.cr, t.words[i], s) > 128 - 4) {
      std::fprintf(stderr, "hint word too wide: %s\n", t.words[i]);
      return false;
    }
    TextDraw(c.cr, t.words[i], (i % 4) * 128 + 64, (i / 4) * 16 + 8, 0.5, s);
  }
  TextDraw(c.cr, t.sign, 256, 128 + 48, 0.5, sign);
  std::string folder = dir;
  if (t.folder[0] != '\0') {
    folder += std::string("/") + t.folder;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return CanvasSave(c, folder, "help01.png");
}

// In the order of the game's HelpWord.
static bool HelpWrite(const std::string& dir) {
  static const HelpTexts kHelp[] = {
      {"",
       {"決定", "移動", "ポーズ", "全画面", "終了", "投げる", "つづける", "順位", "スコア", "面",
        "ステージ", "スコア", "ステージ"},
       "ポーズ"},
      {"en",
       {"choose", "move", "pause", "full screen", "quit", "throw", "play on", "place", "score",
        "stage", "stage", "Score", "Stage"},
       "PAUSE"},
  };
  bool ok = true;
  for (const HelpTexts& t : kHelp) ok &= HelpWordsWrite(dir, t);
  return ok;
}

bool AssetsText(const std::string& dir) {
  const FontSheet fonts[] = {
      {"font0001.png", 32, 223, 10, 20, 16, FontStyle(16, 0xffffff, 0xdde4ff, 2)},
      {"font0002.png", 32, 63, 12, 24, 8, FontStyle(20, 0xffffff, Pal::Gold, 2.5)},
      // The ranking's lines: a heavy ink outline and a shade, so the digits
      // stay readable where the new place's yellow bar lies behind them.
      {"font0003.png", 32, 63, 16, 32, 8, RankingDigitStyle()},
      {"font0004.png", 32, 63, 32, 64, 8, FontStyle(54, 0xfffbe0, 0xffa020, 5)},
      {"font0005.png", 32, 122, 12, 24, 16, FontStyle(19, 0xffffff, 0xd8c8ff, 2.5)},
      {"font0006.png", 32, 63, 8, 16, 8, FontStyle(12.5, 0xffffff, 0xc8f0ff, 1.6)},
  };
  bool ok = true;
  for (const FontSheet& f : fonts) ok &= FontWrite(dir, f);
  ok &= HelpWrite(dir);
  return MenuWrite(dir) && ok;
}
