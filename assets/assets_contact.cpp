// Contact sheet: every PNG under <folder>/image laid out 1:1 on a checkerboard
// with its file name, so the whole set can be judged at a glance.
#include "assets.hpp"
#include "assets_canvas.hpp"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Collects names ending in ".png" (case-sensitive, so a name that is only ".png" is skipped). The
// names are sorted so the sheet's order does not depend on directory order. A folder that cannot
// be opened yields an empty list.
static std::vector<std::string> ContactList(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

static void ContactChecker(cairo_t* cr, double x, double y, int w, int h) {
  // Draws 8-pixel squares whose shade alternates with the parity of i/8 + j/8. The last row and
  // column are cut short so they stay inside the w×h area.
  for (int j = 0; j < h; j += 8)
    for (int i = 0; i < w; i += 8) {
      cairo_rectangle(cr, x + i, y + j, std::min(8, w - i), std::min(8, h - j));
      cairo_set_source_rgb(cr, ((i + j) / 8) % 2 ? 0.55 : 0.7, ((i + j) / 8) % 2 ? 0.55 : 0.7,
                           ((i + j) / 8) % 2 ? 0.6 : 0.75);
      cairo_fill(cr);
    }
}

// Returns a process exit code: 0 on success, 1 when there are no images or the sheet cannot be
// written.
int AssetsContactSheet(const std::string& outPng, const std::string& distDir) {
  const std::string dir = distDir + "/image";
  std::vector<std::string> names = ContactList(dir);
  if (names.empty()) {
    std::fprintf(stderr, "no PNG files in %s\n", dir.c_str());
    return 1;
  }
  struct Item { std::string name; cairo_surface_t* img; double x, y; };
  std::vector<Item> items;
  const int sheetW = 1960, pad = 12, label = 18;
  // The first pass only lays out. Cells flow left to right and wrap once the next one would cross
  // the right padding. Each row is as tall as its tallest cell plus its label.
  double x = pad, y = pad, rowH = 0;
  for (const std::string& n : names) {
    cairo_surface_t* img = cairo_image_surface_create_from_png((dir + "/" + n).c_str());
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot read %s\n", n.c_str());
      cairo_surface_destroy(img);
      continue;
    }
    // Cells are at least 120 wide so a caption has room beside a narrow image.
    int w = std::max(cairo_image_surface_get_width(img), 120);
    int h = cairo_image_surface_get_height(img) + label;
    if (x + w > sheetW - pad) { x = pad; y += rowH + pad; rowH = 0; }
    items.push_back({n, img, x, y});
    x += w + pad;
    rowH = std::max<double>(rowH, h);
  }
  // The sheet's height is known only after every image is placed. The loaded surfaces are
  // therefore kept open until this second pass draws them.
  Canvas c = CanvasNew(sheetW, int(y + rowH + pad));
  cairo_set_source_rgb(c.cr, 0.12, 0.12, 0.16);
  cairo_paint(c.cr);
  cairo_select_font_face(c.cr, "IPAGothic", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c.cr, 13);
  for (Item& it : items) {
    int w = cairo_image_surface_get_width(it.img), h = cairo_image_surface_get_height(it.img);
    cairo_set_source_rgb(c.cr, 0.95, 0.95, 0.8);
    cairo_move_to(c.cr, it.x, it.y + 13);
    std::string caption = it.name + "  " + std::to_string(w) + "x" + std::to_string(h);
    cairo_show_text(c.cr, caption.c_str());
    // The checkerboard shows through transparent pixels, so they can be told apart from dark ones.
    ContactChecker(c.cr, it.x, it.y + label, w, h);
    cairo_set_source_surface(c.cr, it.img, it.x, it.y + label);
    cairo_paint(c.cr);
    cairo_surface_destroy(it.img);
  }
  // The output path is split into folder and name for CanvasSave. A path without a slash goes to
  // the current folder, and "/x.png" gives an empty folder, which becomes "/".
  std::string outDir = ".", outName = outPng;
  size_t slash = outPng.rfind('/');
  if (slash != std::string::npos) { outDir = outPng.substr(0, slash); outName = outPng.substr(slash + 1); }
  return CanvasSave(c, outDir.empty() ? "/" : outDir, outName) ? 0 : 1;
}
