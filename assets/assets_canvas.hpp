// Drawing helpers shared by every image of the set: surfaces, the palette, and
// the outlined, shaded shapes the sprites are built from.
#pragma once
#include <cairo.h>
#include <cstdint>
#include <string>

struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  int width;
  int height;
};

// The palette: one cool night, warm friendly hero, pink spiky monsters.
namespace Pal {
constexpr uint32_t Ink = 0x1b1033;        // outlines
constexpr uint32_t NightTop = 0x0b0f2e;
constexpr uint32_t NightMid = 0x1f2363;
constexpr uint32_t NightLow = 0x4a2f7a;
constexpr uint32_t Hill = 0x161a45;
constexpr uint32_t HillFar = 0x252a66;
constexpr uint32_t Moon = 0xfff1b0;
constexpr uint32_t Gold = 0xffd34d;
constexpr uint32_t Hero = 0xffa93a;
constexpr uint32_t HeroDark = 0xd9671f;
constexpr uint32_t Cream = 0xfff0cf;
constexpr uint32_t Cheek = 0xff7b8c;
constexpr uint32_t Foe = 0xf0509a;
constexpr uint32_t FoeDark = 0x9c2267;
constexpr uint32_t FoeLight = 0xffa6d0;
constexpr uint32_t Ship = 0x8a5cf0;
constexpr uint32_t ShipDark = 0x4b2aa0;
constexpr uint32_t ShipLight = 0xc6a8ff;
constexpr uint32_t Shot = 0x6ff2ff;
constexpr uint32_t ShotDark = 0x1c8fb8;
constexpr uint32_t Bullet = 0xff5a2e;
constexpr uint32_t BulletLight = 0xffd24a;
constexpr uint32_t White = 0xffffff;
}  // namespace Pal

Canvas CanvasNew(int width, int height);
// Writes the canvas as a PNG (no time stamps) to dir/name and frees it.
bool CanvasSave(Canvas& canvas, const std::string& dir, const std::string& name);
void CanvasFree(Canvas& canvas);

void ColourSet(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
uint32_t ColourMix(uint32_t a, uint32_t b, double t);
void ColourStop(cairo_pattern_t* p, double offset, uint32_t rgb, double alpha = 1.0);

// Deterministic pseudo-random numbers for scattering stars and debris.
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed) {}
  uint32_t Next() { state = state * 1664525u + 1013904223u; return state >> 8; }
  double Unit() { return (Next() & 0xFFFF) / 65535.0; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

// Shapes: each fills with a shaded gradient and strokes an ink outline.
void ShapeEllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
void ShapeShadedBlob(cairo_t* cr, double cx, double cy, double rx, double ry,
                     uint32_t light, uint32_t base, uint32_t dark, double outline);
void ShapeSpikyPath(cairo_t* cr, double cx, double cy, double inner, double outer,
                    int spikes, double rotation, double squashY = 1.0);
void ShapeSpikyBall(cairo_t* cr, double cx, double cy, double inner, double outer,
                    int spikes, double rotation, uint32_t light, uint32_t base,
                    uint32_t dark, double outline);
void ShapeHighlight(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha);
void ShapeGlow(cairo_t* cr, double cx, double cy, double radius, uint32_t rgb, double alpha);
void ShapeStar(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
               double rotation, uint32_t fill, double alpha, double outline);
void ShapeEye(cairo_t* cr, double cx, double cy, double r, double lookX, double lookY,
              double openness);
void ShapeRoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
