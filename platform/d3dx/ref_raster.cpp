// Reference rasterisation of pre-transformed triangles by Direct3D's rules.
#include "ref_raster.h"

#include "mem_texture.h"

#include <algorithm>
#include <cmath>

namespace refraster {

namespace {

struct Rgba {
    float r, g, b, a; // 0..1
};

// Maps each 8-bit channel to the range 0..1 by dividing by 255.
Rgba FromArgb(uint32_t c)
{
    return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f};
}

uint32_t Quantise(float v) { return RasterQuantise(v); }

uint32_t ToArgb(const Rgba& c)
{
    return (Quantise(c.a) << 24) | (Quantise(c.r) << 16) | (Quantise(c.g) << 8) | Quantise(c.b);
}

// Nearest texel with wrapped addressing, as a GL_NEAREST / GL_REPEAT lookup does.
Rgba Sample(memtex::MemTexture* texture, float u, float v)
{
    // Without a texture the sample is opaque white. Only mip level 0 is ever read.
    if (texture == nullptr)
        return {1, 1, 1, 1};
    memtex::MemSurface* level = texture->Level(0);
    const long w = static_cast<long>(level->Width()), h = static_cast<long>(level->Height());
    // The C++ % operator keeps the sign of its left operand, so negative results are moved into
    // range just below. For example, u = -0.1 and w = 64 give floor(-6.4) = -7, then -7 % 64 = -7,
    // and -7 + 64 = 57.
    long x = static_cast<long>(std::floor(static_cast<double>(u) * w)) % w;
    long y = static_cast<long>(std::floor(static_cast<double>(v) * h)) % h;
    if (x < 0)
        x += w;
    if (y < 0)
        y += h;
    return FromArgb(level->Argb(static_cast<UINT>(x), static_cast<UINT>(y)));
}

// Only the low four bits select the source. Any source other than D3DTA_TEXTURE reads the
// interpolated diffuse. Channels 0 to 3 are r, g, b and a.
float Arg(DWORD arg, const Rgba& tex, const Rgba& diffuse, int channel)
{
    const Rgba& c = (arg & 0xF) == D3DTA_TEXTURE ? tex : diffuse;
    return channel == 0 ? c.r : channel == 1 ? c.g : channel == 2 ? c.b : c.a;
}

float Op(DWORD op, float a1, float a2, float current) { return RasterStageOp(op, a1, a2, current); }

Rgba Shade(const DrawState& s, const Rgba& tex, const Rgba& diffuse)
{
    // The colour channels are combined one at a time, with the diffuse channel passed as the
    // current value.
    Rgba out;
    float* o = &out.r;
    const float* d = &diffuse.r;
    for (int ch = 0; ch < 3; ++ch)
        o[ch] = Op(s.colorOp, Arg(s.colorArg1, tex, diffuse, ch), Arg(s.colorArg2, tex, diffuse, ch), d[ch]);
    // A disabled colour stage disables the alpha stage with it.
    const DWORD alphaOp = s.colorOp == D3DTOP_DISABLE ? static_cast<DWORD>(D3DTOP_DISABLE) : s.alphaOp;
    out.a = Op(alphaOp, Arg(s.alphaArg1, tex, diffuse, 3), Arg(s.alphaArg2, tex, diffuse, 3), diffuse.a);
    return out;
}

// The isDest flag is needed only for the BOTH modes, which give the destination the complement of
// the source's factor. SRCALPHASAT uses 1 for alpha, and an unknown factor is treated as 1.
float Factor(DWORD f, const Rgba& src, const Rgba& dst, int channel, bool isDest)
{
    const float* s = &src.r;
    const float* d = &dst.r;
    switch (f) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 1;
    case D3DBLEND_SRCCOLOR:
        return s[channel];
    case D3DBLEND_INVSRCCOLOR:
        return 1 - s[channel];
    case D3DBLEND_SRCALPHA:
        return src.a;
    case D3DBLEND_INVSRCALPHA:
        return 1 - src.a;
    case D3DBLEND_DESTALPHA:
        return dst.a;
    case D3DBLEND_INVDESTALPHA:
        return 1 - dst.a;
    case D3DBLEND_DESTCOLOR:
        return d[channel];
    case D3DBLEND_INVDESTCOLOR:
        return 1 - d[channel];
    case D3DBLEND_SRCALPHASAT:
        return channel == 3 ? 1 : std::min(src.a, 1 - dst.a);
    case D3DBLEND_BOTHSRCALPHA:
        return isDest ? 1 - src.a : src.a;
    case D3DBLEND_BOTHINVSRCALPHA:
        return isDest ? src.a : 1 - src.a;
    default:
        return 1;
    }
}

// D3DBLENDOP_ADD and any unknown operation both add.
float Combine(DWORD op, float s, float d)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return s - d;
    case D3DBLENDOP_REVSUBTRACT:
        return d - s;
    case D3DBLENDOP_MIN:
        return std::min(s, d);
    case D3DBLENDOP_MAX:
        return std::max(s, d);
    default:
        return s + d;
    }
}

struct Point {
    double x, y;
};

// Returns twice the signed area of a, b and the point. With a = (0,0), b = (1,0) and the point
// (0,1), it gives 1.
double Edge(const Point& a, const Point& b, double px, double py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// For a triangle wound with positive area: a centre on a top or left edge is in.
bool TopLeft(const Point& a, const Point& b)
{
    return (a.y == b.y && b.x > a.x) || b.y < a.y;
}

// A pixel centre lying exactly on an edge is drawn only for a top or left edge, so a pixel on an
// edge shared by two triangles is drawn once.
bool Inside(double e, bool topLeft) { return e > 0 || (e == 0 && topLeft); }

void Triangle(const Target& t, const DrawState& s, const Vertex* v0, const Vertex* v1, const Vertex* v2)
{
    Point p[3] = {{v0->x, v0->y}, {v1->x, v1->y}, {v2->x, v2->y}};
    const Vertex* v[3] = {v0, v1, v2};
    // Holds twice the signed area. A degenerate triangle covers no pixel.
    double area = Edge(p[0], p[1], p[2].x, p[2].y);
    if (area == 0)
        return;
    // Positive area is clockwise on a screen whose y grows downward.
    if ((s.cull == D3DCULL_CCW && area < 0) || (s.cull == D3DCULL_CW && area > 0))
        return;
    // Reordering the vertices makes the area positive, so every edge value is positive inside the
    // triangle and the Inside tests need only one sign.
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    // Each flag belongs to the edge opposite the vertex with the same index, matching e0, e1 and
    // e2 below.
    const bool tl0 = TopLeft(p[1], p[2]), tl1 = TopLeft(p[2], p[0]), tl2 = TopLeft(p[0], p[1]);
    const double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    const double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    // Pixel centres lie on integer coordinates. The box is clipped to the target, so a minX of 2.3
    // starts at column 3.
    const int x0 = std::max(0, static_cast<int>(std::ceil(minX))), x1 = std::min(t.width - 1, static_cast<int>(std::floor(maxX)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(minY))), y1 = std::min(t.height - 1, static_cast<int>(std::floor(maxY)));
    Rgba c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = FromArgb(v[i]->diffuse);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double e0 = Edge(p[1], p[2], x, y), e1 = Edge(p[2], p[0], x, y), e2 = Edge(p[0], p[1], x, y);
            if (!Inside(e0, tl0) || !Inside(e1, tl1) || !Inside(e2, tl2))
                continue;
            // Barycentric weights that sum to 1. At p[0] the value e0 equals the area, so l0 = 1
            // there.
            const double l0 = e0 / area, l1 = e1 / area, l2 = e2 / area;
            // Texture coordinates are interpolated linearly in screen space.
            const float u = static_cast<float>(l0 * v[0]->u + l1 * v[1]->u + l2 * v[2]->u);
            const float vv = static_cast<float>(l0 * v[0]->v + l1 * v[1]->v + l2 * v[2]->v);
            Rgba diffuse;
            diffuse.r = static_cast<float>(l0 * c[0].r + l1 * c[1].r + l2 * c[2].r);
            diffuse.g = static_cast<float>(l0 * c[0].g + l1 * c[1].g + l2 * c[2].g);
            diffuse.b = static_cast<float>(l0 * c[0].b + l1 * c[1].b + l2 * c[2].b);
            diffuse.a = static_cast<float>(l0 * c[0].a + l1 * c[1].a + l2 * c[2].a);
            const uint32_t src = ToArgb(Shade(s, Sample(s.texture, u, vv), diffuse));
            // The target is taken as row-major with a row length of exactly t.width.
            uint32_t& dst = t.pixels[static_cast<size_t>(y) * t.width + x];
            dst = s.blend ? RasterBlend(s, src, dst) : src;
        }
    }
}

} // namespace

// All four channels, alpha included, are blended with the same factors and operation, and the
// result is quantised back to ARGB.
uint32_t RasterBlend(const DrawState& s, uint32_t srcArgb, uint32_t dstArgb)
{
    const Rgba src = FromArgb(srcArgb), dst = FromArgb(dstArgb);
    Rgba out;
    float* o = &out.r;
    const float* sp = &src.r;
    const float* dp = &dst.r;
    for (int ch = 0; ch < 4; ++ch)
        o[ch] = Combine(s.blendOp, sp[ch] * Factor(s.srcBlend, src, dst, ch, false),
                        dp[ch] * Factor(s.destBlend, src, dst, ch, true));
    return ToArgb(out);
}

void RasterDraw(const Target& target, const DrawState& state, D3DPRIMITIVETYPE type, UINT count, const Vertex* v)
{
    // Here count is the number of triangles. A list reads 3 * count vertices, while a strip or fan
    // reads count + 2.
    for (UINT i = 0; i < count; ++i) {
        switch (type) {
        case D3DPT_TRIANGLELIST:
            Triangle(target, state, &v[3 * i], &v[3 * i + 1], &v[3 * i + 2]);
            break;
        case D3DPT_TRIANGLESTRIP:
            // Every other triangle of a strip is wound the other way round.
            if (i % 2 == 0)
                Triangle(target, state, &v[i], &v[i + 1], &v[i + 2]);
            else
                Triangle(target, state, &v[i + 1], &v[i], &v[i + 2]);
            break;
        case D3DPT_TRIANGLEFAN:
            // Every triangle of a fan shares v[0] as its first vertex.
            Triangle(target, state, &v[0], &v[i + 1], &v[i + 2]);
            break;
        default:
            return; // points and lines are not drawn by this game
        }
    }
}

} // namespace refraster
