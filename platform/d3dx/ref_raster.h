// A software rasteriser with Direct3D's rules for pre-transformed vertices:
// pixel centres on whole numbers, the top-left fill rule, point sampling, one
// texture stage and the blend factors and operations. The fake device draws
// with it, and tests hold the GL renderer against it.
#pragma once

#include "d3d8.h"

#include <algorithm>
#include <cmath>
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
// rules exactly (the CPU drawing path builds its tables with them and shades
// colours that vary across a draw with them). Inline: both renderers run them
// per pixel.
inline uint32_t RasterQuantise(float v)
{
    v = std::min(1.0f, std::max(0.0f, v));
    // Rounding halves up, as lround does for these non-negative values: in
    // double precision the product plus one half is exact (checked for every
    // float), and no library call is made per channel.
    return static_cast<uint32_t>(static_cast<double>(v * 255.0f) + 0.5);
}

inline float RasterStageOp(DWORD op, float a1, float a2, float current)
{
    switch (op) {
    case D3DTOP_DISABLE:
        return current;
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE2X:
        return std::min(1.0f, a1 * a2 * 2);
    case D3DTOP_MODULATE4X:
        return std::min(1.0f, a1 * a2 * 4);
    case D3DTOP_ADD:
        return std::min(1.0f, a1 + a2);
    default:
        return a1 * a2;
    }
}

} // namespace refraster
