// The generated images: every file the game and the launcher load exists with
// its size and cell layout, animation cells are drawn and really change, fonts
// hold their glyphs where the font table looks for them.
#include "assets_png.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

Rgba Load(const std::string& name) {
  Rgba img;
  EXPECT_TRUE(PngRead(AssetPath("image/" + name), img)) << name;
  return img;
}

struct SizeCase { const char* file; int width, height; };

TEST(AssetsImages, EveryFileHasItsSize) {
  const SizeCase cases[] = {
      {"gyu_f01.png", 512, 512}, {"gyu_tao.png", 512, 256}, {"gyu_zan.png", 256, 128},
      {"qlf_m01.png", 256, 256}, {"qlf_h01.png", 512, 512}, {"tama_01.png", 256, 256},
      {"tama_02.png", 256, 256}, {"hit01.png", 256, 256}, {"particle01.png", 256, 256},
      {"particle02.png", 256, 64}, {"menu01.png", 256, 128}, {"menu02.png", 256, 40},
      {"font0001.png", 160, 240}, {"font0002.png", 96, 96}, {"font0003.png", 128, 128},
      {"font0004.png", 256, 256}, {"font0005.png", 192, 144}, {"font0006.png", 64, 64},
      {"title.png", 640, 480}, {"bg_01.png", 640, 480}, {"bg_02.png", 640, 480},
      {"bg_light.png", 640, 480}, {"bg_03.png", 110, 480}, {"rank.png", 640, 480},
      {"end01.png", 640, 480}, {"end02.png", 640, 480}, {"tovilogo.png", 640, 480},
      {"gameover.png", 512, 480}, {"clear.png", 512, 128},
      {"launcher_bg.png", 400, 300}, {"icon_launcher.png", 64, 64}, {"icon_game.png", 64, 64},
      // The words of the hints and the pause sign, and each language's own
      // pictures with words in them.
      {"help01.png", 512, 224}, {"en/help01.png", 512, 224}, {"en/end01.png", 640, 480},
      {"en/end02.png", 640, 480}, {"en/launcher_bg.png", 400, 300},
  };
  for (const SizeCase& c : cases) {
    Rgba img;
    ASSERT_TRUE(PngRead(AssetPath(std::string("image/") + c.file), img)) << c.file;
    EXPECT_EQ(img.width, c.width) << c.file;
    EXPECT_EQ(img.height, c.height) << c.file;
  }
}

// An animation: `count` cells of a sheet with `cell`-sized squares, starting at
// cell index `first` (4 to a row unless the sheet is wider).
struct AnimCase { const char* file; int cell, first, count; };

TEST(AssetsImages, AnimationCellsAreDrawnAndChange) {
  const AnimCase cases[] = {
      {"gyu_f01.png", 128, 0, 8},  {"gyu_f01.png", 128, 8, 8},  {"gyu_tao.png", 128, 0, 8},
      {"gyu_zan.png", 64, 0, 8},   {"qlf_m01.png", 64, 0, 8},   {"qlf_m01.png", 64, 8, 8},
      {"qlf_h01.png", 128, 0, 8},  {"qlf_h01.png", 128, 8, 8},  {"tama_01.png", 64, 0, 8},
      {"tama_01.png", 64, 8, 8},   {"tama_02.png", 64, 0, 8},   {"tama_02.png", 64, 8, 8},
      {"hit01.png", 64, 0, 16},    {"particle01.png", 32, 0, 8}, {"particle02.png", 32, 0, 8},
      {"particle02.png", 32, 8, 8},
  };
  for (const AnimCase& c : cases) {
    Rgba img = Load(c.file);
    int perRow = img.width / c.cell;
    for (int k = c.first; k < c.first + c.count; ++k) {
      int x = (k % perRow) * c.cell, y = (k / perRow) * c.cell;
      EXPECT_GT(PngVisible(img, x, y, c.cell, c.cell), c.cell * c.cell / 100)
          << c.file << " cell " << k << " is empty";
      if (k + 1 < c.first + c.count) {
        int nx = ((k + 1) % perRow) * c.cell, ny = ((k + 1) / perRow) * c.cell;
        // At least a few dozen pixels must change noticeably between frames.
        EXPECT_GT(PngDiff(img, x, y, nx, ny, c.cell, c.cell), 40L * 64)
            << c.file << " cells " << k << " and " << k + 1 << " look the same";
      }
    }
  }
}

TEST(AssetsImages, ParticleCellsSitWhereTheEmittersCutThem) {
  Rgba img = Load("particle01.png");
  EXPECT_GT(PngVisible(img, 0, 64, 64, 64), 400) << "smoke puff at (0,64)";
  EXPECT_GT(PngVisible(img, 0, 128, 128, 128), 2000) << "ring at (0,128)";
  // The ring is a ring: its middle is clear.
  EXPECT_LT(img.At(64, 192)[3], 40);
  // Nothing spills outside the cells the emitters use.
  EXPECT_EQ(PngVisible(img, 64, 32, 192, 96), 0);
}

TEST(AssetsImages, HeroBodyIsAtTheCellCentreInEveryPose) {
  Rgba img = Load("gyu_f01.png");
  for (int k = 0; k < 16; ++k) {
    int cx = (k % 4) * 128 + 64, cy = (k / 4) * 128 + 64;
    // The 27 x 20 hit box around the centre is covered by the body.
    EXPECT_EQ(PngVisible(img, cx - 13, cy - 10, 27, 20), 27 * 20) << "cell " << k;
  }
}

double MeanHue(const Rgba& img, int y0, int y1, bool wantRed) {
  double red = 0, blue = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      red += p[0] * p[3];
      blue += p[2] * p[3];
    }
  return wantRed ? red / (blue + 1) : blue / (red + 1);
}

TEST(AssetsImages, PlayerShotAndEnemyBulletDifferInColour) {
  for (const char* file : {"tama_01.png", "tama_02.png"}) {
    Rgba img = Load(file);
    EXPECT_GT(MeanHue(img, 0, 128, false), 1.3) << file << ": the hero's shot is cyan-blue";
    EXPECT_GT(MeanHue(img, 128, 256, true), 2.0) << file << ": the monsters' bullet is red";
  }
}

struct FontCase { const char* file; int first, last, width, height, perRow; };

TEST(AssetsImages, FontGlyphsFillTheirCellsCentred) {
  const FontCase fonts[] = {
      {"font0001.png", 32, 223, 10, 20, 16}, {"font0002.png", 32, 63, 12, 24, 8},
      {"font0003.png", 32, 63, 16, 32, 8},   {"font0004.png", 32, 63, 32, 64, 8},
      {"font0005.png", 32, 122, 12, 24, 16}, {"font0006.png", 32, 63, 8, 16, 8},
  };
  for (const FontCase& f : fonts) {
    Rgba img = Load(f.file);
    int rows = (f.last - f.first + f.perRow) / f.perRow;
    ASSERT_EQ(img.width, f.perRow * f.width) << f.file;
    ASSERT_EQ(img.height, rows * f.height) << f.file;
    for (int c = f.first; c <= f.last; ++c) {
      int k = c - f.first, x = (k % f.perRow) * f.width, y = (k / f.perRow) * f.height;
      bool printable = (c >= 33 && c <= 126) || (c >= 0xA1 && c <= 0xDF);
      int box[4];
      bool ink = PngInkBox(img, x, y, f.width, f.height, box);
      EXPECT_EQ(ink, printable) << f.file << " code " << c;
      if (c >= '0' && c <= '9' && ink) {  // digits: centred both ways
        EXPECT_NEAR((box[0] + box[2]) / 2.0, x + (f.width - 1) / 2.0, 1.5) << f.file << " " << char(c);
        EXPECT_NEAR((box[1] + box[3]) / 2.0, y + (f.height - 1) / 2.0, f.height * 0.12)
            << f.file << " " << char(c);
      }
    }
  }
}

// The original Japanese rows and their English translation (image/en) alike.
// The hit-box item's ON/OFF rows (menu02) come with each language's rows.
TEST(AssetsImages, MenuRowsAndTheHitBoxStateReadInOrder) {
  for (const char* folder : {"", "en/"}) {
    SCOPED_TRACE(folder);
    Rgba menu = Load(std::string(folder) + "menu01.png");
    Rgba state = Load(std::string(folder) + "menu02.png");
    int offBox[4], onBox[4];
    ASSERT_TRUE(PngInkBox(state, 0, 0, 256, 20, offBox));
    ASSERT_TRUE(PngInkBox(state, 0, 20, 256, 20, onBox));
    EXPECT_GT(PngDiff(state, 0, 0, 0, 20, 256, 20), 1000) << "OFF and ON rows differ";
    ASSERT_EQ(menu.width, 256);
    ASSERT_EQ(menu.height, 128);
    for (int row = 0; row < 6; ++row) {
      bool used = row == 0 || row == 1 || row == 2 || row == 5;
      EXPECT_EQ(PngVisible(menu, 0, row * 20, 256, 20) > 50, used) << "menu row " << row;
    }
    // The title's cursor bar covers the lower half of the chosen row, opaque
    // along its last line: the items sit low on one baseline, the lowest ink
    // reaching that line, and leave the top of their rows clear, so the bar
    // lies behind the item it marks and a gap separates it from the next.
    int lowest = 0;
    for (int row : {0, 1, 2, 5}) {
      int box[4];
      ASSERT_TRUE(PngInkBox(menu, 0, row * 20, 256, 20, box));
      EXPECT_GE(box[1], row * 20 + 2) << "menu row " << row;
      lowest = std::max(lowest, box[3] - row * 20);
    }
    EXPECT_GE(lowest, 18);
    int itemBox[4];
    ASSERT_TRUE(PngInkBox(menu, 0, 40, 256, 20, itemBox));
    // The title draws the item at x 208 and its state at x 348 on the same line.
    EXPECT_LT(208 + itemBox[2], 348 + offBox[0]);
    EXPECT_LT(208 + itemBox[2], 348 + onBox[0]);
    // The state sits on the item's baseline: its ink ends where the item's does.
    EXPECT_NEAR(offBox[3], itemBox[3] - 40, 1);
  }
  EXPECT_NE(Load("menu01.png").px, Load("en/menu01.png").px) << "the English rows are their own";
}

TEST(AssetsImages, OverlaysAreOpenWhereThePlayShows) {
  Rgba frame = Load("bg_02.png");
  EXPECT_EQ(PngVisible(frame, 40, 40, 450, 400), 0) << "the frame is transparent inside";
  EXPECT_EQ(frame.At(1, 240)[3], 255) << "and solid at its edge";
  Rgba field = Load("bg_01.png");
  EXPECT_EQ(PngVisible(field, 0, 0, 640, 480), 640 * 480) << "the playfield is opaque";
  Rgba light = Load("bg_light.png");
  long sum = 0;
  for (size_t i = 0; i < light.px.size(); i += 4) sum += light.px[i] + light.px[i + 1] + light.px[i + 2];
  EXPECT_LT(sum / (640.0 * 480 * 3), 40) << "the added light stays soft";
}

double LumaDeviation(const Rgba& img, int x, int y, int w, int h) {
  double s = 0, s2 = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      const uint8_t* p = img.At(i, j);
      double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
      s += l;
      s2 += l * l;
    }
  double n = double(w) * h, mean = s / n;
  return std::sqrt(std::max(0.0, s2 / n - mean * mean));
}

TEST(AssetsImages, LauncherControlsSitOnACalmBackground) {
  Rgba bg = Load("launcher_bg.png");
  struct Rect { int x, y, w, h; };
  const Rect controls[] = {{70, 100, 191, 17}, {70, 150, 201, 17}, {90, 120, 225, 12},
                           {50, 200, 191, 25}, {50, 250, 191, 25}};
  for (const Rect& r : controls)
    EXPECT_LT(LumaDeviation(bg, r.x, r.y, r.w, r.h), 8.0) << "control at " << r.x << "," << r.y;
  Rgba icon = Load("icon_game.png");
  EXPECT_LT(icon.At(0, 63)[3], 255) << "the icon has real transparency";
  EXPECT_GT(PngVisible(icon, 0, 0, 64, 64), 1000);
}

}  // namespace
