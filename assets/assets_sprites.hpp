// Character drawing shared by the sprite sheets and the full-screen pictures.
#pragma once
#include <cairo.h>

struct HeroPose {
  double squashX = 1, squashY = 1;  // body scale
  double tilt = 0;                  // radians
  double eyeOpen = 1;               // 0 closed
  bool dizzy = false;               // X eyes
  double armAngle = 0.6;            // throwing arm, radians from pointing right, up is negative
  bool holdingBall = false;
  int mouth = 0;                    // 0 smile, 1 open "o", 2 wobbly frown
  double flash = 0;                 // white overlay 0..1
};

// The hero's body is drawn around (cx, cy) with radius r (24 in a 128 cell).
void HeroDraw(cairo_t* cr, double cx, double cy, double r, const HeroPose& pose);
// A pink spiky monster around (cx, cy); phase 0..1 drives the quill wobble.
void FoeDraw(cairo_t* cr, double cx, double cy, double r, double phase, double eyeOpen,
             double look, bool dizzy, double flash);
// The winged bonus monster facing left; wing -1 (down) .. 1 (up).
void ShipDraw(cairo_t* cr, double cx, double cy, double r, double wing, double eyeOpen,
              bool dizzy, double flash);
// The hero's thrown spiky ball.
void ShotBallDraw(cairo_t* cr, double cx, double cy, double r, double rotation);
