// Pieces of the night landscape shared by the playfield and the full-screen
// pictures, so every screen belongs to the same world.
#pragma once
#include <cairo.h>

// Sky gradient with scattered twinkling stars over the rectangle 0..w x 0..h.
void SceneSky(cairo_t* cr, double w, double h, unsigned seed, double starDensity);
// A crescent-lit full moon with a soft halo.
void SceneMoon(cairo_t* cr, double cx, double cy, double r);
// Rolling hills with a few lit cottages; the nearest ridge tops out near baseY.
void SceneHills(cairo_t* cr, double w, double h, double baseY, unsigned seed);
// A soft drifting cloud band.
void SceneCloud(cairo_t* cr, double cx, double cy, double w, double alpha);
