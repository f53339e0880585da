// A software rasteriser with Direct3D's rules for pre-transformed vertices:
// pixel centres on whole numbers, the top-left fill rule, point sampling, one
// texture stage and the blend factors and operations. The fake device draws
// with it, and tests hold the GL renderer against it.
#pragma once

#include "d3d8.h"

#include <cstdint>

namespace memtex {
class MemTexture;
}

namespace refraster {

// The vertex format 0x144: x, y, z, rhw, diffuse ARGB, u, v (28 bytes).
struct Vertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};
static_assert(sizeof(Vertex) == 28, "vertex format 0x144 is 28 bytes");

// The device state a draw depends on.
struct DrawState {
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO, blendOp = D3DBLENDOP_ADD;
    DWORD cull = D3DCULL_CCW;
    DWORD colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    memtex::MemTexture* texture = nullptr;
};

// A 32-bit ARGB target, top row first.
struct Target {
    uint32_t* pixels;
    int width, height;
};

// Draws primitives of the given type (lists, strips, fans of triangles).
void RasterDraw(const Target& target, const DrawState& state, D3DPRIMITIVETYPE type, UINT primitiveCount,
                const Vertex* vertices);
// Blends one source colour into one destination colour with the state's
// factors and operation (exposed for tests of the blend table).
uint32_t RasterBlend(const DrawState& state, uint32_t src, uint32_t dst);
// The rounding of a 0..1 value to a channel byte (clamped, halves away from
// zero) and one texture-stage operation, for renderers that must match these
// rules exactly (the CPU drawing path builds its tables with them).
uint32_t RasterQuantise(float v);
float RasterStageOp(DWORD op, float a1, float a2, float current);

} // namespace refraster
