// PNG reading through libpng's simplified API, and pixel queries for the tests.
#include "assets_png.hpp"

#include <png.h>

#include <cstdlib>

bool PngRead(const std::string& path, Rgba& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE below, which sizes the buffer from it; libpng
  // then converts any source PNG to 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  out.width = int(image.width);
  out.height = int(image.height);
  out.px.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 asks for tightly packed rows, matching Rgba::At.
  bool ok = png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

int PngVisible(const Rgba& img, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += img.At(i, j)[3] > 32;
  return n;
}

long PngDiff(const Rgba& img, int x0, int y0, int x1, int y1, int w, int h) {
  long sum = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      for (int c = 0; c < 4; ++c) sum += std::abs(img.At(x0 + i, y0 + j)[c] - img.At(x1 + i, y1 + j)[c]);
  return sum;
}

bool PngInkBox(const Rgba& img, int x, int y, int w, int h, int box[4]) {
  // The box starts inverted, so the first visible pixel sets all four edges; if none is found,
  // right stays -1.
  box[0] = x + w; box[1] = y + h; box[2] = -1; box[3] = -1;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (img.At(i, j)[3] > 32) {
        if (i < box[0]) box[0] = i;
        if (j < box[1]) box[1] = j;
        if (i > box[2]) box[2] = i;
        if (j > box[3]) box[3] = j;
      }
  return box[2] >= 0;
}

std::string AssetPath(const std::string& relative) { return std::string(QZ_DIST_DIR) + "/" + relative; }
