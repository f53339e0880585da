// Fixture of the effects tests: the drawing tests' fake device behind the image
// pool, empty particle and text tables, and helpers to read the recorded quads.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "d3d8.h"
#include "fake_d3d.h"
#include "render_fixture.h"

class EffectsTest : public RenderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a blank w x h managed texture into image-pool slot `slot`.
    void FillPoolSlot(int slot, UINT w, UINT h);
    const std::vector<fake::DrawRecord>& Draws() const { return device_->Draws(); }
    void ClearDraws() { device_->ClearDraws(); }
};

// Where a recorded quad's centre lands on screen (undoing the half-pixel shift).
struct ScreenPoint {
    double x, y;
};
ScreenPoint QuadCentre(const fake::DrawRecord& d);
