// Reads a PNG into 8-bit RGBA for the asset tests, with small pixel queries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> px;  // RGBA, row-major
  const uint8_t* At(int x, int y) const { return &px[(size_t(y) * width + x) * 4]; }
};

bool PngRead(const std::string& path, Rgba& out);
// Pixels with alpha above 32 inside the rectangle.
int PngVisible(const Rgba& img, int x, int y, int w, int h);
// Sum of absolute RGBA differences between two equal-sized rectangles.
long PngDiff(const Rgba& img, int x0, int y0, int x1, int y1, int w, int h);
// Bounding box of visible pixels in a rectangle: left, top, right, bottom (inclusive);
// false when nothing is visible.
bool PngInkBox(const Rgba& img, int x, int y, int w, int h, int box[4]);
std::string AssetPath(const std::string& relative);
