// Sprite sheets of the characters: the hero (idle, throwing, hit), the life
// icon, the spiky monster, the winged bonus monster, and the shots.
#include "assets.hpp"
#include "assets_canvas.hpp"
#include "assets_sprites.hpp"

#include <cmath>

// Starts a group that collects everything drawn until the matching FlashEnd, so the white flash
// can be applied to the whole sprite at once; every call must be paired with FlashEnd, which pops
// the group.
static void FlashBegin(cairo_t* cr) { cairo_push_group(cr); }

// Whitens what was drawn since FlashBegin, keeping its alpha.
static void FlashEnd(cairo_t* cr, double flash) {
  // At flash 0 the group is painted back unchanged. ATOP puts white only where the group already
  // has ink, so the clear space around the sprite stays clear; flash is the white's alpha, so the
  // 0.85 on the first hit frame pulls the sprite most of the way to white.
  if (flash > 0) {
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    ColourSet(cr, Pal::White, flash);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // Popping makes the group the source, and paint composites it onto the surface that was current
  // before FlashBegin.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// The last argument grows with r but is floored at 1: r = 8 gives 1.44, while r = 4 would give
// 0.72 and so uses 1.
void ShotBallDraw(cairo_t* cr, double cx, double cy, double r, double rotation) {
  ShapeSpikyBall(cr, cx, cy, r * 0.72, r * 1.25, 8, rotation, Pal::White, Pal::Shot,
                 Pal::ShotDark, std::max(1.0, r * 0.18));
  // Sits up and to the left of the centre, at 0.3 r and 0.35 r.
  ShapeHighlight(cr, cx - r * 0.3, cy - r * 0.35, r * 0.35, r * 0.25, 0.9);
}

// Works in HeroDraw's local frame (origin at the body centre, unit r), so it is only usable inside
// that transform. Any mouth value other than 0 or 1 takes the last, wavy branch.
static void HeroMouth(cairo_t* cr, double r, int mouth) {
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, r * 0.07);
  if (mouth == 0) {
    cairo_move_to(cr, -r * 0.13, r * 0.12);
    // Both control points lie below the ends (0.22 r against 0.12 r), and y grows downward, so the
    // curve sags into a smile.
    cairo_curve_to(cr, -r * 0.06, r * 0.22, r * 0.06, r * 0.22, r * 0.13, r * 0.12);
    cairo_stroke(cr);
  } else if (mouth == 1) {
    ShapeEllipsePath(cr, 0, r * 0.17, r * 0.09, r * 0.11);
    ColourSet(cr, 0x7a1f2b);
    // fill_preserve keeps the ellipse so the same path can take the ink outline.
    cairo_fill_preserve(cr);
    ColourSet(cr, Pal::Ink);
    cairo_stroke(cr);
  } else {
    // Two curves whose control points alternate high and low give the wobble.
    cairo_move_to(cr, -r * 0.16, r * 0.2);
    cairo_curve_to(cr, -r * 0.08, r * 0.1, -r * 0.02, r * 0.26, r * 0.04, r * 0.16);
    cairo_curve_to(cr, r * 0.09, r * 0.08, r * 0.13, r * 0.22, r * 0.17, r * 0.17);
    cairo_stroke(cr);
  }
}

// An X whose arms reach s from (x, y) in each direction, with line width tied to s. FoeDraw and
// ShipDraw use it for their dizzy eyes too.
static void HeroDizzyEye(cairo_t* cr, double x, double y, double s) {
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, s * 0.45);
  cairo_move_to(cr, x - s, y - s); cairo_line_to(cr, x + s, y + s);
  cairo_move_to(cr, x + s, y - s); cairo_line_to(cr, x - s, y + s);
  cairo_stroke(cr);
}

// The shoulder is fixed on the body's right at (0.62 r, 0.05 r), and the hand lies 0.62 r away
// along angle. Since y grows downward, positive angles point down: π/2 puts the hand at (0.62 r,
// 0.67 r).
static void HeroArm(cairo_t* cr, double r, double angle, bool ball) {
  double sx = r * 0.62, sy = r * 0.05;
  double hx = sx + std::cos(angle) * r * 0.62, hy = sy + std::sin(angle) * r * 0.62;
  cairo_move_to(cr, sx, sy);
  cairo_line_to(cr, hx, hy);
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, r * 0.36);
  // The same line is stroked wide in ink and then narrower in colour, which leaves an ink border
  // of (0.36 − 0.22) / 2 = 0.07 r on each side.
  cairo_stroke_preserve(cr);
  ColourSet(cr, Pal::HeroDark);
  cairo_set_line_width(cr, r * 0.22);
  cairo_stroke(cr);
  ShapeShadedBlob(cr, hx, hy, r * 0.15, r * 0.15, Pal::Cream, Pal::Hero, Pal::HeroDark,
                  r * 0.07);
  // The ball sits a further 0.3 r out along the arm, with radius 0.3 r, and is spun by the arm's
  // angle.
  if (ball) ShotBallDraw(cr, hx + std::cos(angle) * r * 0.3, hy + std::sin(angle) * r * 0.3,
                         r * 0.3, angle);
}

// The pivot is the point one r below the body centre. Tilt and squash are applied about it, and
// then the origin moves back up by r, so the body leans and squashes from where it meets the
// ground rather than from its middle.
void HeroDraw(cairo_t* cr, double cx, double cy, double r, const HeroPose& p) {
  FlashBegin(cr);
  // This save is restored before FlashEnd, because a group can only be popped once every save made
  // inside it has been undone.
  cairo_save(cr);
  cairo_translate(cr, cx, cy + r);
  cairo_rotate(cr, p.tilt);
  cairo_scale(cr, p.squashX, p.squashY);
  cairo_translate(cr, 0, -r);
  // Feet first, so the body sits on them.
  for (int side = -1; side <= 1; side += 2)
    ShapeShadedBlob(cr, side * r * 0.42, r * 0.9, r * 0.28, r * 0.16, Pal::Hero,
                    Pal::HeroDark, 0x8a3a10, r * 0.08);
  // Tuft of quills on top: the hero is a little hedgehog-like puff.
  for (int i = -1; i <= 1; ++i) {
    // Three quills, 0.45 rad apart around straight up. Each is a triangle with its base on radius
    // 0.8 r, 0.25 rad to either side, and its tip at 1.28 r. All three go into one path and are
    // filled and stroked together.
    double a = -M_PI / 2 + i * 0.45;
    cairo_move_to(cr, std::cos(a - 0.25) * r * 0.8, std::sin(a - 0.25) * r * 0.8);
    cairo_line_to(cr, std::cos(a) * r * 1.28, std::sin(a) * r * 1.28);
    cairo_line_to(cr, std::cos(a + 0.25) * r * 0.8, std::sin(a + 0.25) * r * 0.8);
    cairo_close_path(cr);
  }
  ColourSet(cr, Pal::HeroDark);
  cairo_fill_preserve(cr);
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, r * 0.08);
  cairo_stroke(cr);
  // A lowered or wound-back arm is behind the body; a raised one in front.
  bool armBehind = std::sin(p.armAngle) > 0.2 || std::cos(p.armAngle) < -0.3;
  if (armBehind) HeroArm(cr, r, p.armAngle, p.holdingBall);
  ShapeShadedBlob(cr, 0, 0, r, r * 0.95, 0xffe09a, Pal::Hero, Pal::HeroDark, r * 0.1);
  // The belly is an ellipse over the lower part of the body, painted on top of it.
  ShapeEllipsePath(cr, 0, r * 0.38, r * 0.55, r * 0.45);
  ColourSet(cr, Pal::Cream, 0.9);
  cairo_fill(cr);
  // The left arm is a small waving nub.
  ShapeShadedBlob(cr, -r * 0.92, r * 0.2, r * 0.2, r * 0.15, Pal::Hero, Pal::HeroDark,
                  0x8a3a10, r * 0.08);
  // Dizzy replaces both eyes with X marks at the same spots, so eyeOpen is ignored then.
  if (p.dizzy) {
    HeroDizzyEye(cr, -r * 0.32, -r * 0.18, r * 0.12);
    HeroDizzyEye(cr, r * 0.32, -r * 0.18, r * 0.12);
  } else {
    ShapeEye(cr, -r * 0.32, -r * 0.18, r * 0.2, 0.2, -0.2, p.eyeOpen);
    ShapeEye(cr, r * 0.32, -r * 0.18, r * 0.2, 0.2, -0.2, p.eyeOpen);
  }
  // Both cheeks go into one path and take a single fill.
  ShapeEllipsePath(cr, -r * 0.58, r * 0.08, r * 0.14, r * 0.09);
  ShapeEllipsePath(cr, r * 0.58, r * 0.08, r * 0.14, r * 0.09);
  ColourSet(cr, Pal::Cheek, 0.75);
  cairo_fill(cr);
  HeroMouth(cr, r, p.mouth);
  ShapeHighlight(cr, -r * 0.45, -r * 0.55, r * 0.28, r * 0.16, 0.7);
  if (!armBehind) HeroArm(cr, r, p.armAngle, p.holdingBall);
  cairo_restore(cr);
  FlashEnd(cr, p.flash);
}

// Both sheets use 128-pixel cells, four to a row. In gyu_f01, rows 0–1 hold the idle frames and
// rows 2–3 the throw; gyu_tao holds the hit frames. The ok &= pattern lets a failed save leave ok
// false while later sheets are still written.
static void HeroSheets(const std::string& dir, bool& ok) {
  Canvas sheet = CanvasNew(512, 512);
  const double r = 24;
  for (int f = 0; f < 8; ++f) {  // idle: a breathing bob, a blink on frame 6
    double ph = f / 8.0 * 2 * M_PI;
    HeroPose p;
    // The two squash values move against each other: frame 0 is 1.05 tall and 0.96 wide, frame 4
    // is 0.95 tall and 1.04 wide.
    p.squashY = 1 + 0.05 * std::cos(ph);
    p.squashX = 1 - 0.04 * std::cos(ph);
    p.armAngle = 1.1 + 0.25 * std::sin(ph);
    // Frames 5 and 7 are half shut around the full blink on 6.
    p.eyeOpen = f == 6 ? 0 : (f == 5 || f == 7 ? 0.5 : 1);
    // Each cell centre sits at 64 across and 66 down, minus the bob: frame 2 rises 2.5 pixels.
    double cx = (f % 4) * 128 + 64, cy = (f / 4) * 128 + 66 - 2.5 * std::sin(ph);
    HeroDraw(sheet.cr, cx, cy, r, p);
  }
  // Throw: wind up with the ball behind, release on frame 4, follow through.
  static const double arm[8] = {1.9, 2.5, 0.2, -1.9, -1.2, -0.9, -0.2, 0.6};
  static const double squash[8] = {0.88, 0.84, 0.95, 1.08, 1.1, 1.04, 0.98, 1.0};
  for (int f = 0; f < 8; ++f) {
    HeroPose p;
    p.squashY = squash[f];
    // Width is 2 − height, so the two always sum to 2: frame 1's 0.84 tall is 1.16 wide.
    p.squashX = 2 - squash[f];
    // The body leans 0.12 during wind-up (frames 0–1), −0.1 through the release (2–4), then stands
    // upright.
    p.tilt = f < 2 ? 0.12 : (f < 5 ? -0.1 : 0.0);
    p.armAngle = arm[f];
    // The ball leaves the hand at frame 4, the first frame with speed lines.
    p.holdingBall = f < 4;
    p.mouth = f >= 3 && f <= 5 ? 1 : 0;
    // Adding 2 to f / 4 places the throw in rows 2 and 3.
    double cx = (f % 4) * 128 + 64, cy = (f / 4 + 2) * 128 + 66;
    HeroDraw(sheet.cr, cx, cy, r, p);
    if (f >= 4 && f <= 6) {  // speed lines where the ball left the hand
      cairo_set_line_width(sheet.cr, 2);
      for (int i = 0; i < 3; ++i) {
        // The three lines step 7 pixels right. Each frame they rise 4 pixels, and their alpha
        // falls from 0.8 to 0.6 to 0.4.
        double x = cx + 12 + i * 7, y = cy - 30 - (f - 4) * 4;
        cairo_move_to(sheet.cr, x, y + 4);
        cairo_line_to(sheet.cr, x + 2, y - 10 + i * 2);
      }
      ColourSet(sheet.cr, Pal::Shot, 0.8 - 0.2 * (f - 4));
      cairo_stroke(sheet.cr);
    }
  }
  ok &= CanvasSave(sheet, dir, "gyu_f01.png");

  // This sheet has two rows of four cells.
  Canvas hit = CanvasNew(512, 256);
  for (int f = 0; f < 8; ++f) {  // flash, squash, dizzy stars, fade away
    HeroPose p;
    p.dizzy = f >= 1;
    p.mouth = 2;
    // Flash 0.85 on frame 0 and 0.4 on frame 1; the dizzy eyes start on frame 1.
    p.flash = f == 0 ? 0.85 : (f == 1 ? 0.4 : 0);
    static const double sq[8] = {1.15, 0.7, 0.8, 0.9, 0.92, 0.9, 0.86, 0.8};
    p.squashY = sq[f];
    // With width 2.1 − 1.1 × height, the 0.7-tall frame 1 is 1.33 wide and the 1.15-tall frame 0
    // is 0.835 wide.
    p.squashX = 2.1 - sq[f] * 1.1;
    p.tilt = std::sin(f * 1.3) * 0.25;
    p.armAngle = -2.2 + f * 0.2;
    double cx = (f % 4) * 128 + 64, cy = (f / 4) * 128 + 66;
    // Frames 0–5 are fully opaque, 6 is at 0.7 and 7 at 0.45.
    double fade = f < 6 ? 1.0 : (f == 6 ? 0.7 : 0.45);
    // The hero and its stars go into one group and are painted with a single alpha, so they fade
    // as one layer without overlaps showing through.
    cairo_push_group(hit.cr);
    HeroDraw(hit.cr, cx, cy, r, p);
    // The f >= 2 test keeps frames 0–1 starless. Three stars, 120° apart, circle an ellipse 26 by
    // 7 pixels above the head and advance 0.7 rad per frame.
    for (int s = 0; s < 3 && f >= 2; ++s) {
      double a = f * 0.7 + s * 2 * M_PI / 3;
      ShapeStar(hit.cr, cx + std::cos(a) * 26, cy - 34 + std::sin(a) * 7, 7, 3, 5, a,
                Pal::Gold, 1, 1.2);
    }
    cairo_pop_group_to_source(hit.cr);
    cairo_paint_with_alpha(hit.cr, fade);
    // Frames 5–7 give k = 1/3, 2/3 and 1. Each puff rises 30k and grows to 10 + 6k, and every
    // other puff sits 8 pixels higher. The puffs are drawn after the faded paint, so they keep
    // their own alpha.
    if (f >= 5) {  // puffs rising as it fades
      for (int s = 0; s < 4; ++s) {
        double k = (f - 4) / 3.0;
        ShapeGlow(hit.cr, cx - 24 + s * 16, cy + 14 - k * 30 - s % 2 * 8, 10 + 6 * k,
                  0xe8e0ff, 0.7);
      }
    }
  }
  ok &= CanvasSave(hit, dir, "gyu_tao.png");
}

// Life icon: the hero's face, small, bobbing and winking, centred in a 64 cell so
// icons 32 pixels apart sit side by side.
static void LifeIcons(const std::string& dir, bool& ok) {
  // This sheet has four by two cells of 64 pixels; radius 11 keeps the body well inside each cell.
  Canvas c = CanvasNew(256, 128);
  for (int f = 0; f < 8; ++f) {
    double ph = f / 8.0 * 2 * M_PI;
    HeroPose p;
    p.eyeOpen = f == 4 ? 0 : 1;
    // squashX stays at its default of 1 here; only the height breathes.
    p.squashY = 1 + 0.05 * std::sin(ph);
    p.armAngle = 0.9 + 0.3 * std::sin(ph);
    double cx = (f % 4) * 64 + 32, cy = (f / 4) * 64 + 32 - 1.5 * std::sin(ph);
    HeroDraw(c.cr, cx, cy - 2, 11, p);
  }
  ok &= CanvasSave(c, dir, "gyu_zan.png");
}

// Unlike HeroDraw, this works in absolute coordinates around (cx, cy). wob = sin(2π × phase)
// drives both the quill ring and the grin's depth, so phase 0.25 gives the largest quills and the
// deepest grin.
void FoeDraw(cairo_t* cr, double cx, double cy, double r, double phase, double eyeOpen,
             double look, bool dizzy, double flash) {
  FlashBegin(cr);
  double wob = std::sin(phase * 2 * M_PI);
  // Quills: a darker back ring that breathes, then the round body.
  ShapeSpikyPath(cr, cx, cy, r * 0.9, r * (1.38 + 0.08 * wob), 11, phase * 0.6);
  // The radial gradient runs from 0.6 r to 1.45 r, so the quills darken toward their tips. Once
  // set as the source, the pattern can be destroyed after the fill.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, r * 0.6, cx, cy, r * 1.45);
  ColourStop(g, 0, Pal::Foe);
  ColourStop(g, 1, Pal::FoeDark);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  ShapeShadedBlob(cr, cx, cy + r * 0.05, r, r * 0.92, Pal::FoeLight, Pal::Foe, Pal::FoeDark,
                  1.6);
  if (dizzy) {
    HeroDizzyEye(cr, cx - r * 0.38, cy - r * 0.12, r * 0.17);
    HeroDizzyEye(cr, cx + r * 0.38, cy - r * 0.12, r * 0.17);
  } else {
    ShapeEye(cr, cx - r * 0.36, cy - r * 0.12, r * 0.3, look, 0.3, eyeOpen);
    ShapeEye(cr, cx + r * 0.36, cy - r * 0.12, r * 0.3, look, 0.3, eyeOpen);
    // Cheeky brows make them mischievous rather than scary.
    cairo_set_line_width(cr, r * 0.12);
    ColourSet(cr, Pal::Ink);
    // Each brow runs from high at the outside to lower at the inside.
    cairo_move_to(cr, cx - r * 0.62, cy - r * 0.52); cairo_line_to(cr, cx - r * 0.18, cy - r * 0.4);
    cairo_move_to(cr, cx + r * 0.62, cy - r * 0.52); cairo_line_to(cr, cx + r * 0.18, cy - r * 0.4);
    cairo_stroke(cr);
  }
  // Grin with two small fangs.
  cairo_move_to(cr, cx - r * 0.35, cy + r * 0.35);
  // The path is closed straight across between the two corners, and its lower edge deepens with
  // wob.
  cairo_curve_to(cr, cx - r * 0.1, cy + r * (0.6 + 0.05 * wob), cx + r * 0.1,
                 cy + r * (0.6 + 0.05 * wob), cx + r * 0.35, cy + r * 0.35);
  cairo_close_path(cr);
  ColourSet(cr, 0x5a0f33);
  cairo_fill_preserve(cr);
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  // Two triangles hang from the grin's top edge at ±0.14 r and are filled white together.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, cx + s * r * 0.22, cy + r * 0.38);
    cairo_line_to(cr, cx + s * r * 0.14, cy + r * 0.52);
    cairo_line_to(cr, cx + s * r * 0.06, cy + r * 0.4);
  }
  ColourSet(cr, Pal::White);
  cairo_fill(cr);
  ShapeHighlight(cr, cx - r * 0.42, cy - r * 0.55, r * 0.3, r * 0.16, 0.75);
  FlashEnd(cr, flash);
}

// Seven blobs sit on a ring of radius 6 + 16k, with sizes 7 − 3k scaled by jitter and fill colours
// alternating. The jitter comes from an Rng built with seed 7 on each call. The centre star's
// outer radius shrinks from 13 at k = 0 to 3 at k = 1.
static void FoePuff(cairo_t* cr, double cx, double cy, double k, double alpha) {
  Rng rng(7);
  for (int i = 0; i < 7; ++i) {
    double a = i * 2 * M_PI / 7 + rng.Range(-0.3, 0.3);
    double d = 6 + k * 16;
    double s = (7 - 3 * k) * rng.Range(0.8, 1.2);
    double x = cx + std::cos(a) * d, y = cy + std::sin(a) * d;
    ShapeEllipsePath(cr, x, y, s, s);
    ColourSet(cr, i % 2 ? Pal::FoeLight : 0xf3e6ff, alpha);
    cairo_fill_preserve(cr);
    ColourSet(cr, Pal::FoeDark, alpha * 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  ShapeStar(cr, cx, cy, 10 * (1 - k) + 3, 4 * (1 - k) + 1.5, 4, k * 2, Pal::White, alpha, 0);
}

static void FoeSheet(const std::string& dir, bool& ok) {
  // This sheet uses 64-pixel cells: rows 0–1 hold the living frames, rows 2–3 the dying ones.
  Canvas c = CanvasNew(256, 256);
  const double r = 16;
  for (int f = 0; f < 8; ++f) {  // alive: bob, quill breathing, a glance and a blink
    double ph = f / 8.0;
    double cx = (f % 4) * 64 + 32, cy = (f / 4) * 64 + 32 + 1.5 * std::sin(ph * 2 * M_PI);
    // The foe looks one way on frames 0–3 and the other way on 4–7; eyeOpen 0.1 on frame 3 is the
    // blink.
    double look = f < 4 ? -0.6 : 0.6;
    FoeDraw(c.cr, cx, cy, r, ph, f == 3 ? 0.1 : 1, look, false, 0);
  }
  for (int f = 0; f < 8; ++f) {  // dying: flash, squash, pop into a puff
    double cx = (f % 4) * 64 + 32, cy = (f / 4 + 2) * 64 + 32;
    cairo_t* cr = c.cr;
    if (f < 4) {
      // The body widens as it flattens; frame 3 is 1.55 wide and 0.42 tall.
      static const double sx[4] = {1.1, 1.25, 1.4, 1.55}, sy[4] = {1.1, 0.8, 0.6, 0.42};
      cairo_save(cr);
      // The pivot is at the bottom (cy + r), and drawing at (0, −r) puts the body centre one r
      // above it, so the squash keeps the base in place.
      cairo_translate(cr, cx, cy + r);
      cairo_scale(cr, sx[f], sy[f]);
      // Dizzy from frame 1 on. Flash is 0.9 on frame 0, then 0.25, 0.15 and 0.05.
      FoeDraw(cr, 0, -r, r, 0.25 * f, 1, 0, f >= 1, f == 0 ? 0.9 : 0.35 - 0.1 * f);
      cairo_restore(cr);
      // A faint puff with k 0 and then 0.1 already shows beneath the squashed body.
      if (f >= 2) FoePuff(cr, cx, cy + 4, 0.0 + 0.1 * (f - 2), 0.5);
    } else {
      // Across frames 4–7 the puff's k runs from 0.3 to 1.0 while its alpha falls from 1.0 to 0.4.
      double k = (f - 4) / 3.0;
      FoePuff(cr, cx, cy + 2, 0.3 + 0.7 * k, 1.0 - 0.6 * k);
    }
  }
  ok &= CanvasSave(c, dir, "qlf_m01.png");
}

// Draws in absolute coordinates. The wing tip's y is cy − 0.9 r × wing, so wing 1 lifts the tips
// 0.9 r above the centre and −1 drops them as far below.
void ShipDraw(cairo_t* cr, double cx, double cy, double r, double wing, double eyeOpen,
              bool dizzy, double flash) {
  FlashBegin(cr);
  // Bat wings on both sides; the tips rise and fall with the beat.
  for (int side = -1; side <= 1; side += 2) {
    double tipY = cy - r * 0.9 * wing;
    double bx = cx + side * r * 0.7;
    cairo_move_to(cr, bx, cy - r * 0.3);
    cairo_curve_to(cr, cx + side * r * 1.4, tipY - r * 0.4, cx + side * r * 2.0, tipY,
                   cx + side * r * 2.25, tipY + r * 0.1);
    cairo_curve_to(cr, cx + side * r * 1.9, tipY + r * 0.35, cx + side * r * 1.75,
                   cy + r * 0.3 - wing * r * 0.2, cx + side * r * 1.45, cy + r * 0.25 - wing * r * 0.3);
    cairo_curve_to(cr, cx + side * r * 1.3, cy + r * 0.5, cx + side * r * 1.1, cy + r * 0.3,
                   bx, cy + r * 0.4);
    cairo_close_path(cr);
    // This gradient follows the tip, running from tipY down to 0.5 r below the centre, so the
    // wing's shading moves with the beat.
    cairo_pattern_t* g = cairo_pattern_create_linear(cx, tipY, cx, cy + r * 0.5);
    ColourStop(g, 0, Pal::ShipLight);
    ColourStop(g, 1, Pal::ShipDark);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    ColourSet(cr, Pal::Ink);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  // Crest of quills along the back, pointing up and to the right (it flies left).
  ShapeSpikyPath(cr, cx + r * 0.15, cy - r * 0.1, r * 0.85, r * 1.3, 9, 0.3, 0.95);
  ColourSet(cr, Pal::ShipDark);
  cairo_fill_preserve(cr);
  ColourSet(cr, Pal::Ink);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  ShapeShadedBlob(cr, cx, cy, r * 1.05, r * 0.9, Pal::ShipLight, Pal::Ship, Pal::ShipDark, 2.2);
  // Beak and eyes on the left: its face leads the way.
  cairo_move_to(cr, cx - r * 0.75, cy - r * 0.05);
  cairo_line_to(cr, cx - r * 1.45, cy + r * 0.15);
  cairo_line_to(cr, cx - r * 0.72, cy + r * 0.38);
  cairo_close_path(cr);
  ColourSet(cr, Pal::Gold);
  cairo_fill_preserve(cr);
  ColourSet(cr, Pal::Ink);
  cairo_stroke(cr);
  if (dizzy) {
    HeroDizzyEye(cr, cx - r * 0.5, cy - r * 0.3, r * 0.16);
    HeroDizzyEye(cr, cx - r * 0.05, cy - r * 0.32, r * 0.16);
  } else {
    ShapeEye(cr, cx - r * 0.5, cy - r * 0.3, r * 0.26, -0.8, 0.1, eyeOpen);
    ShapeEye(cr, cx - r * 0.05, cy - r * 0.32, r * 0.26, -0.8, 0.1, eyeOpen);
  }
  ShapeEllipsePath(cr, cx + r * 0.25, cy + r * 0.35, r * 0.45, r * 0.3);
  ColourSet(cr, 0xe6d8ff, 0.6);
  cairo_fill(cr);
  ShapeHighlight(cr, cx - r * 0.3, cy - r * 0.6, r * 0.35, r * 0.15, 0.7);
  // Little dangling feet.
  for (int s = 0; s < 2; ++s)
    ShapeShadedBlob(cr, cx + r * (0.1 + 0.4 * s), cy + r * 0.95, r * 0.14, r * 0.1, Pal::Gold,
                    0xe0a020, 0x905010, 1.2);
  FlashEnd(cr, flash);
}

// Both halves of this sheet use 128-pixel cells with r = 24: rows 0–1 hold the flight frames, rows
// 2–3 the dying ones.
static void ShipSheet(const std::string& dir, bool& ok) {
  Canvas c = CanvasNew(512, 512);
  const double r = 24;
  for (int f = 0; f < 8; ++f) {  // one full wing beat over eight frames
    double ph = f / 8.0 * 2 * M_PI;
    double cx = (f % 4) * 128 + 64, cy = (f / 4) * 128 + 64 + 3 * std::sin(ph + 1);
    // wing = cos(ph) puts the wings fully up on frame 0 and fully down on frame 4. The bob's + 1
    // shifts it off the beat; frame 5 blinks.
    ShipDraw(c.cr, cx, cy, r, std::cos(ph), f == 5 ? 0.1 : 1, false, 0);
  }
  for (int f = 0; f < 8; ++f) {  // dying: flash, tumble, burst into stars
    double cx = (f % 4) * 128 + 64, cy = (f / 4 + 2) * 128 + 64;
    cairo_t* cr = c.cr;
    // k spans all eight frames: 0 on frame 0, 1 on frame 7.
    double k = f / 7.0;
    // The ship is shown only on frames 0–4. Each frame it drops 4 pixels, turns 0.45 rad and
    // shrinks by 0.1, so frame 4 is at 0.6, and its wings flip between ±0.8.
    if (f < 5) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy + f * 4);
      cairo_rotate(cr, f * 0.45);
      cairo_scale(cr, 1 - 0.1 * f, 1 - 0.1 * f);
      ShipDraw(cr, 0, 0, r, f % 2 ? -0.8 : 0.8, 1, f >= 1, f == 0 ? 0.9 : (f == 1 ? 0.4 : 0));
      cairo_restore(cr);
    }
    // From frame 2 on, six stars 60° apart drift out to 14 + 34k and turn by k. The glow beneath
    // them grows from 20 + 30k and fades.
    if (f >= 2) {
      for (int s = 0; s < 6; ++s) {
        double a = s * M_PI / 3 + k;
        double d = 14 + 34 * k;
        ShapeStar(cr, cx + std::cos(a) * d, cy + std::sin(a) * d, 8 - 3 * k, 3.5 - k, 5, a,
                  s % 2 ? Pal::Gold : Pal::ShipLight, 1.1 - 0.6 * k, 1.2);
      }
      ShapeGlow(cr, cx, cy, 20 + 30 * k, 0xf0e0ff, 0.8 - 0.5 * k);
    }
  }
  ok &= CanvasSave(c, dir, "qlf_h01.png");
}

// The shots: the bright core (drawn on top) and the soft glow under it. Rows 0-1
// are the hero's cyan spiky ball, rows 2-3 the monsters' red-orange fireball.
static void ShotSheets(const std::string& dir, bool& ok) {
  // Core and glow sheets share one 64-pixel cell layout, so each core frame lines up with the glow
  // frame of the same cell.
  Canvas core = CanvasNew(256, 256);
  Canvas glow = CanvasNew(256, 256);
  for (int f = 0; f < 8; ++f) {
    double cx = (f % 4) * 64 + 32, cy = (f / 4) * 64 + 32;
    // The rotation is f × (2π / 8) / 8, which reaches only about 0.69 rad on frame 7.
    ShotBallDraw(core.cr, cx, cy, 8, f * (2 * M_PI / 8) / 8);
    // The glow's radius pulses with sin(fπ / 4): 20 on frame 0, 23 on frame 2 and 17 on frame 6.
    ShapeGlow(glow.cr, cx, cy, 20 + 3 * std::sin(f * M_PI / 4), Pal::Shot, 0.75);
    ShapeGlow(glow.cr, cx, cy + 10, 12, 0xb0ffff, 0.35);  // a short trail below the ball
  }
  for (int f = 0; f < 8; ++f) {
    double cx = (f % 4) * 64 + 32, cy = (f / 4 + 2) * 64 + 32;
    double pulse = std::sin(f * M_PI / 4);
    cairo_t* cr = core.cr;
    // Five spikes whose tips pulse between 9 and 11 and turn 0.35 rad per frame.
    ShapeSpikyPath(cr, cx, cy, 6.5, 10 + pulse, 5, f * 0.35);
    ColourSet(cr, Pal::Bullet);
    cairo_fill_preserve(cr);
    ColourSet(cr, 0x5a0a0a);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    ShapeShadedBlob(cr, cx, cy, 5.5, 5.5, 0xffffe0, Pal::BulletLight, Pal::Bullet, 0);
    ShapeGlow(glow.cr, cx, cy, 18 + 2 * pulse, 0xff3010, 0.8);
    ShapeStar(glow.cr, cx, cy, 16, 3, 4, f * M_PI / 16, 0xff8040, 0.5, 0);
  }
  ok &= CanvasSave(core, dir, "tama_01.png");
  ok &= CanvasSave(glow, dir, "tama_02.png");
}

// Each sheet writer ANDs its saves into ok, so every sheet is attempted even after a failure, and
// the result is false if any save failed.
bool AssetsSprites(const std::string& dir) {
  bool ok = true;
  HeroSheets(dir, ok);
  LifeIcons(dir, ok);
  FoeSheet(dir, ok);
  ShipSheet(dir, ok);
  ShotSheets(dir, ok);
  return ok;
}
