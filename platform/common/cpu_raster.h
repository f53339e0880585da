// The CPU drawing path of the device: on a renderer that is itself software
// (llvmpipe, softpipe, swrast) the device rasterises the frame into a 640x480
// ARGB buffer with the reference rasteriser's rules, made fast, and GL only
// shows that buffer. A software GL renderer pays for generality on every
// pixel; this path pays only for the one vertex format and blend table the
// game uses.
#pragma once

#include "ref_raster.h"

#include <cstdint>
#include <vector>

namespace qzplat {

// A draw's texture as 32-bit ARGB texels, top row first (null: no texture).
struct CpuTexels {
    const uint32_t* argb;
    int width, height;
    bool opaque = false; // every texel's alpha is 255
};

class CpuRaster {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    CpuRaster();
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }

    // Clears the whole buffer (no rectangles) or the given rectangles.
    void Clear(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    // Draws triangles with the reference's results: pixel for pixel the same.
    void Draw(const refraster::DrawState& state, const CpuTexels& texels, D3DPRIMITIVETYPE type, UINT count,
              const refraster::Vertex* vertices);

    // Draws that took each route since the start (benchmarks, tests).
    unsigned long RectDraws() const { return rectDraws_; }
    unsigned long TriangleDraws() const { return triangleDraws_; }
    unsigned long GradientDraws() const { return gradientDraws_; }
    unsigned long ReferenceDraws() const { return referenceDraws_; }

private:
    std::vector<uint32_t> pixels_;
    std::vector<int> columns_; // texel column of each screen column of a rectangle
    unsigned long rectDraws_ = 0, triangleDraws_ = 0, gradientDraws_ = 0, referenceDraws_ = 0;
};

// Whether the device draws on the CPU: QUILZOLD_RENDERER=cpu or =gl decides,
// otherwise a software GL renderer (by its name) gets the CPU path.
bool CpuRendererWanted(const char* glRenderer);

} // namespace qzplat
