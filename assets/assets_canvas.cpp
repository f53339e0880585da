// Surfaces, colours and the shaded outlined shapes every sprite is built from.
#include "assets_canvas.hpp"

#include <cmath>
#include <cstdio>

// Creates an ARGB32 surface with a Cairo context on it. Round joins and caps are set once here, so
// every outline stroked later gets soft corners. The caller owns both handles and must pass the
// canvas to CanvasSave or CanvasFree.
Canvas CanvasNew(int width, int height) {
  Canvas c;
  c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  c.cr = cairo_create(c.surface);
  c.width = width;
  c.height = height;
  cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
  return c;
}

void CanvasFree(Canvas& canvas) {
  // The context is destroyed before the surface it draws on. Both pointers are then nulled, so a
  // second call does nothing.
  if (canvas.cr) cairo_destroy(canvas.cr);
  if (canvas.surface) cairo_surface_destroy(canvas.surface);
  canvas.cr = nullptr;
  canvas.surface = nullptr;
}

bool CanvasSave(Canvas& canvas, const std::string& dir, const std::string& name) {
  // Flushing makes pending drawing reach the pixels before they are written.
  cairo_surface_flush(canvas.surface);
  std::string path = dir + "/" + name;
  cairo_status_t st = cairo_surface_write_to_png(canvas.surface, path.c_str());
  // The canvas is freed whether or not the write succeeded, so the caller must not draw on it
  // afterwards.
  CanvasFree(canvas);
  if (st != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), cairo_status_to_string(st));
    return false;
  }
  return true;
}

// Reads one 8-bit channel as 0..1: shift 16 is red, 8 is green, 0 is blue. For example, 0xff8000
// at shift 8 gives 0x80/255 ≈ 0.502.
static double Channel(uint32_t rgb, int shift) { return ((rgb >> shift) & 0xFF) / 255.0; }

void ColourSet(cairo_t* cr, uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0), alpha);
}

// Mixes each channel linearly, so t 0 gives a and t 1 gives b. For example, 0x000000 and 0xffffff
// at 0.5 give 127.5 per channel, which rounds to 128, so 0x808080.
uint32_t ColourMix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    double v = Channel(a, shift) * (1 - t) + Channel(b, shift) * t;
    out |= uint32_t(std::lround(v * 255)) << shift;
  }
  return out;
}

void ColourStop(cairo_pattern_t* p, double offset, uint32_t rgb, double alpha) {
  cairo_pattern_add_color_stop_rgba(p, offset, Channel(rgb, 16), Channel(rgb, 8),
                                    Channel(rgb, 0), alpha);
}

void ShapeEllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // A unit circle is scaled inside save/restore. The path keeps the ellipse shape after the
  // transform is restored, so a later stroke has an even line width.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // The new sub-path stops Cairo joining the ellipse to any earlier current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// Light falls from the upper left: the gradient centre sits there.
static void FillShaded(cairo_t* cr, double cx, double cy, double r, uint32_t light,
                       uint32_t base, uint32_t dark, double outline) {
  // The inner circle sits 0.35r left and 0.4r above the centre. The outer circle reaches 1.15r, so
  // the darkest stop falls just outside the shape's edge.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1,
                                                   cx, cy, r * 1.15);
  ColourStop(g, 0.0, light);
  ColourStop(g, 0.45, base);
  ColourStop(g, 1.0, dark);
  cairo_set_source(cr, g);
  // Preserving the path lets the outline stroke the same shape. Without an outline, the path is
  // cleared so it cannot carry over into the next shape drawn.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  if (outline > 0) {
    ColourSet(cr, Pal::Ink);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
  } else {
    cairo_new_path(cr);
  }
}

void ShapeShadedBlob(cairo_t* cr, double cx, double cy, double rx, double ry,
                     uint32_t light, uint32_t base, uint32_t dark, double outline) {
  ShapeEllipsePath(cr, cx, cy, rx, ry);
  // The larger radius is used so the gradient spans the whole ellipse, however it is squashed.
  FillShaded(cr, cx, cy, std::max(rx, ry), light, base, dark, outline);
}

void ShapeSpikyPath(cairo_t* cr, double cx, double cy, double inner, double outer,
                    int spikes, double rotation, double squashY) {
  // Alternates outer and inner radii over 2·spikes vertices, each π/spikes apart. For example,
  // spikes 4 gives 8 vertices 45° apart, with tips at rotation, rotation+90° and so on. squashY
  // scales only the vertical offsets. The closed path is left for the caller to fill.
  cairo_new_sub_path(cr);
  for (int i = 0; i < spikes * 2; ++i) {
    double a = rotation + i * M_PI / spikes;
    double r = (i % 2 == 0) ? outer : inner;
    double x = cx + std::cos(a) * r;
    double y = cy + std::sin(a) * r * squashY;
    if (i == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

void ShapeSpikyBall(cairo_t* cr, double cx, double cy, double inner, double outer,
                    int spikes, double rotation, uint32_t light, uint32_t base,
                    uint32_t dark, double outline) {
  ShapeSpikyPath(cr, cx, cy, inner, outer, spikes, rotation);
  FillShaded(cr, cx, cy, outer, light, base, dark, outline);
}

// A soft white spot that fades from alpha at its centre to transparent at the ellipse's rim. It
// has no outline and leaves no path behind.
void ShapeHighlight(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  ColourStop(g, 0, Pal::White, alpha);
  ColourStop(g, 1, Pal::White, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void ShapeGlow(cairo_t* cr, double cx, double cy, double radius, uint32_t rgb, double alpha) {
  // The glow keeps 45% of alpha at 0.4 of the radius and reaches zero at the rim.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  ColourStop(g, 0, rgb, alpha);
  ColourStop(g, 0.4, rgb, alpha * 0.45);
  ColourStop(g, 1, rgb, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void ShapeStar(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
               double rotation, uint32_t fill, double alpha, double outline) {
  // Subtracting π/2 puts the first point straight up when rotation is 0, because Cairo's y axis
  // points down.
  ShapeSpikyPath(cr, cx, cy, inner, outer, points, rotation - M_PI / 2);
  ColourSet(cr, fill, alpha);
  if (outline > 0) {
    cairo_fill_preserve(cr);
    // The outline uses the same alpha as the fill, so a fading star fades as a whole.
    ColourSet(cr, Pal::Ink, alpha);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
}

// An eye: white, a dark pupil looking (lookX, lookY), a glint; openness 0 draws
// a closed lid line.
void ShapeEye(cairo_t* cr, double cx, double cy, double r, double lookX, double lookY,
              double openness) {
  // Anything at or below 0.05 counts as closed. The lid line sags down towards cy+0.6r between its
  // ends.
  if (openness <= 0.05) {
    cairo_move_to(cr, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.5, cy + r * 0.6, cx + r * 0.5, cy + r * 0.6, cx + r, cy);
    ColourSet(cr, Pal::Ink);
    // The lid line and the outline have minimum widths, so small eyes stay visible.
    cairo_set_line_width(cr, std::max(1.2, r * 0.35));
    cairo_stroke(cr);
    return;
  }
  ShapeEllipsePath(cr, cx, cy, r, r * openness);
  ColourSet(cr, Pal::White);
  cairo_fill_preserve(cr);
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, std::max(1.0, r * 0.22));
  cairo_stroke(cr);
  // Clipping to the eye's white keeps the pupil and glint inside a half-open lid.
  cairo_save(cr);
  ShapeEllipsePath(cr, cx, cy, r, r * openness);
  cairo_clip(cr);
  // The pupil moves up to 0.4r in the look direction. The glint sits up and to the left of the
  // pupil.
  ShapeEllipsePath(cr, cx + lookX * r * 0.4, cy + lookY * r * 0.4, r * 0.58, r * 0.62);
  ColourSet(cr, Pal::Ink);
  cairo_fill(cr);
  ShapeEllipsePath(cr, cx + lookX * r * 0.4 - r * 0.2, cy + lookY * r * 0.4 - r * 0.25,
                   r * 0.2, r * 0.2);
  ColourSet(cr, Pal::White);
  cairo_fill(cr);
  cairo_restore(cr);
}

void ShapeRoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Draws four quarter arcs clockwise, starting at the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}
