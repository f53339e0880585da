// The CPU drawing path: the reference rasteriser's rules (pixel centres on
// whole numbers, the top-left fill rule, point sampling with wrapping, its
// colour arithmetic in single precision rounded to 8 bits) with the work per
// pixel cut down:
// - the texture stage's result with a constant vertex colour depends only on
//   the texel, so each channel is one look-up in a table the reference's own
//   formulas filled (the tables of the last state are kept);
// - the blend modes the game uses are table look-ups or two products read from
//   tables and one rounding, the exact operations the reference does, in the
//   same order; texels that leave the target as it is are skipped;
// - an unrotated rectangle (the game's sprites, tiles and fills) is drawn as
//   rows of a column table, with no edge tests; other triangles test their
//   edges exactly as the reference does;
// - colours that vary across a draw (the game's gradients) are interpolated
//   and shaded per pixel with the reference's own arithmetic and operations,
//   then blended by the same kernels;
// - a blend mode the game does not use goes through the reference's blend.
#include "cpu_raster.h"

#include "mem_texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qzplat {

namespace {

// The vertices a draw of count triangles reads (a list, or a strip or fan).
UINT VertexCount(D3DPRIMITIVETYPE type, UINT count) { return type == D3DPT_TRIANGLELIST ? count * 3 : count + 2; }

// The reference's own rounding and stage operations build every table, so the
// tables agree with it by construction.
using refraster::RasterQuantise;
using refraster::RasterStageOp;

inline float Unit(uint32_t c) { return static_cast<float>(c) / 255.0f; }

// Tables built once from the reference's arithmetic.
struct Tables {
    float srcAlpha[256][256];    // [a][s]: s x a
    float invSrcAlpha[256][256]; // [a][d]: d x (1 - a)
    uint8_t add[256][256];       // [s][d]: s + d
    uint8_t revSub[256][256];    // [s][d]: d - s
    // Whether every 8-bit value survives the round trip through the unit
    // range. The shortcuts (a transparent texel leaves the target, an opaque
    // one replaces it) rest on it; without it every draw goes to the reference.
    bool exactIdentity = true;
    // Whether adding and taking away come out as the saturating byte
    // operations: then four pixels go at once.
    bool addSaturates = true, revSubSaturates = true;

    Tables()
    {
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) {
                srcAlpha[a][c] = Unit(c) * Unit(a);
                invSrcAlpha[a][c] = Unit(c) * (1 - Unit(a));
                add[a][c] = static_cast<uint8_t>(RasterQuantise(Unit(a) * 1 + Unit(c) * 1));
                revSub[a][c] = static_cast<uint8_t>(RasterQuantise(Unit(c) * 1 - Unit(a) * 1));
            }
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) {
                addSaturates = addSaturates && add[a][c] == std::min(255u, a + c);
                revSubSaturates = revSubSaturates && revSub[a][c] == (c > a ? c - a : 0u);
            }
        for (uint32_t c = 0; c < 256; ++c)
            exactIdentity = exactIdentity && RasterQuantise(Unit(c)) == c &&
                            RasterQuantise(Unit(c) * 1 + Unit(0) * 0) == c &&
                            RasterQuantise(Unit(0) * 0 + Unit(c) * 1) == c && RasterQuantise(Unit(c) * 1 - 0.0f) == c;
    }
};

const Tables* tables = nullptr;

inline const Tables& T() { return *tables; }

// The whole blend of one channel for one source alpha, [s][d] -> result, made
// when an alpha is first drawn with: a partly transparent texel then costs a
// look-up per channel. [0] blends by adding, [1] by taking away.
uint8_t* alphaBlends[2][256];

__attribute__((noinline)) const uint8_t* MakeAlphaBlend(int reverse, uint32_t a)
{
    uint8_t*& table = alphaBlends[reverse][a];
    {
        const float* sa = T().srcAlpha[a];
        const float* da = T().invSrcAlpha[a];
        auto* t = new uint8_t[256 * 256];
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d)
                t[s << 8 | d] =
                    static_cast<uint8_t>(reverse ? RasterQuantise(da[d] - sa[s]) : RasterQuantise(sa[s] + da[d]));
        table = t;
    }
    return table;
}

inline const uint8_t* AlphaBlend(int reverse, uint32_t a)
{
    const uint8_t* table = alphaBlends[reverse][a];
    return table != nullptr ? table : MakeAlphaBlend(reverse, a);
}

enum BlendKind { kCopy, kAlpha, kAdd, kRevSub, kRevAlpha, kOther, kBlendKinds };

BlendKind Classify(const refraster::DrawState& s)
{
    if (!s.blend)
        return kCopy;
    if (s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA)
        return s.blendOp == D3DBLENDOP_ADD ? kAlpha : s.blendOp == D3DBLENDOP_REVSUBTRACT ? kRevAlpha : kOther;
    if (s.srcBlend == D3DBLEND_ONE && s.destBlend == D3DBLEND_ONE)
        return s.blendOp == D3DBLENDOP_ADD ? kAdd : s.blendOp == D3DBLENDOP_REVSUBTRACT ? kRevSub : kOther;
    return kOther;
}

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 255; }

// Writes one shaded source colour into the target by the blend kind.
template <int B>
inline void Put(uint32_t& dst, uint32_t src, const refraster::DrawState& st)
{
    const Tables& t = T();
    if (B == kCopy) {
        dst = src;
    } else if (B == kAlpha) {
        const uint32_t a = src >> 24;
        if (a == 0)
            return; // s x 0 + d x 1 is d
        if (a == 255) {
            dst = src; // s x 1 + d x 0 is s
            return;
        }
        const uint8_t* b = AlphaBlend(0, a);
        const uint32_t d = dst;
        dst = uint32_t{b[a << 8 | d >> 24]} << 24 | uint32_t{b[Ch(src, 16) << 8 | Ch(d, 16)]} << 16 |
              uint32_t{b[Ch(src, 8) << 8 | Ch(d, 8)]} << 8 | b[(src & 255) << 8 | (d & 255)];
    } else if (B == kRevAlpha) {
        const uint32_t a = src >> 24;
        if (a == 0)
            return; // d x 1 - s x 0 is d
        const uint8_t* b = AlphaBlend(1, a);
        const uint32_t d = dst;
        dst = uint32_t{b[a << 8 | d >> 24]} << 24 | uint32_t{b[Ch(src, 16) << 8 | Ch(d, 16)]} << 16 |
              uint32_t{b[Ch(src, 8) << 8 | Ch(d, 8)]} << 8 | b[(src & 255) << 8 | (d & 255)];
    } else if (B == kAdd || B == kRevSub) {
        if (src == 0)
            return; // adding or taking away nothing
        const uint8_t(*tab)[256] = B == kAdd ? t.add : t.revSub;
        const uint32_t d = dst;
        dst = uint32_t{tab[src >> 24][d >> 24]} << 24 | uint32_t{tab[Ch(src, 16)][Ch(d, 16)]} << 16 |
              uint32_t{tab[Ch(src, 8)][Ch(d, 8)]} << 8 | tab[src & 255][d & 255];
    } else {
        dst = refraster::RasterBlend(st, src, dst);
    }
}

// The stage's result per texel channel for a constant vertex colour: a, r, g, b.
struct Shading {
    uint8_t lut[4][256];
    bool identity; // every table maps a texel to itself
    // Whether each table is c + round(t x m / 255) for its own m and c (a
    // texel modulated by a colour, taken as it is, or replaced by a constant):
    // then a channel is (t x mul + off) / 255 in whole numbers, off being
    // 127 + 255 c, and vectors shade four texels at once.
    bool affine;
    uint16_t mul[4], off[4];
};

// Division by 255 of a whole number below 65536, rounded down: a product and
// a shift. (x x 0x8081 / 2^23 exceeds x / 255 by less than 1/255 there, which
// no fraction of x / 255 reaches 1 with.)
inline uint32_t Div255(uint32_t x) { return x * 0x8081u >> 23; }

inline uint32_t Shade(const Shading& sh, uint32_t t)
{
    return uint32_t{sh.lut[0][t >> 24]} << 24 | uint32_t{sh.lut[1][Ch(t, 16)]} << 16 |
           uint32_t{sh.lut[2][Ch(t, 8)]} << 8 | sh.lut[3][t & 255];
}

struct ShadingKey {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, diffuse;
    bool operator==(const ShadingKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// The tables of the last stage state and vertex colour: consecutive draws
// nearly always share them.
const Shading& ShadingFor(const refraster::DrawState& s, DWORD diffuse)
{
    static ShadingKey last;
    static Shading shading;
    static bool valid = false;
    const ShadingKey key = {s.colorOp, s.colorArg1 & 0xF, s.colorArg2 & 0xF, s.alphaOp, s.alphaArg1 & 0xF, s.alphaArg2 & 0xF, diffuse};
    if (valid && key == last)
        return shading;
    const bool tex1 = key.colorArg1 == D3DTA_TEXTURE, tex2 = key.colorArg2 == D3DTA_TEXTURE;
    const bool atex1 = key.alphaArg1 == D3DTA_TEXTURE, atex2 = key.alphaArg2 == D3DTA_TEXTURE;
    // A disabled colour stage disables the alpha stage with it.
    const DWORD alphaOp = s.colorOp == D3DTOP_DISABLE ? static_cast<DWORD>(D3DTOP_DISABLE) : s.alphaOp;
    const int shifts[4] = {24, 16, 8, 0};
    shading.identity = true;
    for (int ch = 0; ch < 4; ++ch) {
        const float d = Unit(Ch(diffuse, shifts[ch]));
        for (uint32_t t = 0; t < 256; ++t) {
            const float tf = Unit(t);
            const float v = ch == 0 ? RasterStageOp(alphaOp, atex1 ? tf : d, atex2 ? tf : d, d)
                                    : RasterStageOp(s.colorOp, tex1 ? tf : d, tex2 ? tf : d, d);
            shading.lut[ch][t] = static_cast<uint8_t>(RasterQuantise(v));
            shading.identity = shading.identity && shading.lut[ch][t] == t;
        }
    }
    // The whole-number form of the tables, where every entry has it.
    shading.affine = true;
    for (int ch = 0; ch < 4 && shading.affine; ++ch) {
        const uint32_t c = shading.lut[ch][0], top = shading.lut[ch][255];
        if (top < c) {
            shading.affine = false;
            break;
        }
        shading.mul[ch] = static_cast<uint16_t>(top - c);
        shading.off[ch] = static_cast<uint16_t>(127 + 255 * c);
        for (uint32_t t = 0; t < 256 && shading.affine; ++t)
            shading.affine = Div255(t * shading.mul[ch] + shading.off[ch]) == shading.lut[ch][t];
    }
    last = key;
    valid = true;
    return shading;
}

// The largest whole number not above x, as a long: floor and the conversion
// in one, without a library call (the machine's baseline has no rounding
// instruction). Equal to the conversion of floor(x) for every x a long holds.
inline long FloorToLong(double x)
{
    const long t = static_cast<long>(x); // towards zero
    // (Out of range the conversion gives the least long, as floor's would.)
    return static_cast<double>(t) > x && t != LONG_MIN ? t - 1 : t;
}

// Texel index of a coordinate with wrapped addressing, as the reference samples.
inline long Wrap(float u, long size)
{
    long i = FloorToLong(static_cast<double>(u) * size);
    if (i >= 0 && i < size)
        return i; // inside the texture: no division
    i %= size;
    return i < 0 ? i + size : i;
}

// One row of an unrotated rectangle.
template <int B, bool Identity>
void RectRow(uint32_t* dst, const uint32_t* texRow, const int* columns, int n, const Shading& sh,
             const refraster::DrawState& st)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t t = texRow[columns[i]];
        Put<B>(dst[i], Identity ? t : Shade(sh, t), st);
    }
}

using RectRowFn = void (*)(uint32_t*, const uint32_t*, const int*, int, const Shading&, const refraster::DrawState&);

#ifdef __SSE2__
// Rows four pixels at a time, in whole numbers that equal the tables:
// - the shading tables, where they are affine (see Shading);
// - alpha blending: s x a / 255 + d x (255 - a) / 255 in single precision,
//   rounded, is round((s a + d (255 - a)) / 255): the float's error is far
//   below the 1/510 by which that fraction always misses a half, and the sum
//   never leaves 0..255 (the tests check every s, d and a);
// - adding and taking away, where the tables are the saturating byte
//   operations (Tables::addSaturates, revSubSaturates).
// Each 16-bit lane holds one channel of one pixel: B, G, R, A of the first
// pixel, then of the second (the byte order of a little-endian ARGB word).

// (x) / 255 rounded down in each 16-bit lane (x below 65536), as Div255.
inline __m128i Div255x8(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7); }

// The shading of eight channels (two pixels), as Shade with affine tables.
inline __m128i ShadeX8(__m128i t, __m128i mul, __m128i off)
{
    return Div255x8(_mm_add_epi16(_mm_mullo_epi16(t, mul), off));
}

// Alpha blending of eight channels of source over the target, by each pixel's
// own source alpha (lanes 3 and 7).
inline __m128i AlphaX8(__m128i s, __m128i d)
{
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, inv)), _mm_set1_epi16(127));
    return Div255x8(x);
}

// One row by blend kind B: texels as they are (Identity) or through the
// affine shading, read one after the other (Contiguous) or by the columns.
template <int B, bool Identity, bool Contiguous>
void VectorRow(uint32_t* dst, const uint32_t* texRow, const int* columns, int n, const Shading& sh,
               const refraster::DrawState& st)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i mul = _mm_set_epi16(static_cast<short>(sh.mul[0]), static_cast<short>(sh.mul[1]),
                                      static_cast<short>(sh.mul[2]), static_cast<short>(sh.mul[3]),
                                      static_cast<short>(sh.mul[0]), static_cast<short>(sh.mul[1]),
                                      static_cast<short>(sh.mul[2]), static_cast<short>(sh.mul[3]));
    const __m128i off = _mm_set_epi16(static_cast<short>(sh.off[0]), static_cast<short>(sh.off[1]),
                                      static_cast<short>(sh.off[2]), static_cast<short>(sh.off[3]),
                                      static_cast<short>(sh.off[0]), static_cast<short>(sh.off[1]),
                                      static_cast<short>(sh.off[2]), static_cast<short>(sh.off[3]));
    const uint32_t* src = texRow + columns[0];
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s;
        if (Contiguous)
            s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        else
            s = _mm_set_epi32(static_cast<int>(texRow[columns[i + 3]]), static_cast<int>(texRow[columns[i + 2]]),
                              static_cast<int>(texRow[columns[i + 1]]), static_cast<int>(texRow[columns[i]]));
        __m128i slo, shi;
        if (!Identity) {
            slo = ShadeX8(_mm_unpacklo_epi8(s, zero), mul, off);
            shi = ShadeX8(_mm_unpackhi_epi8(s, zero), mul, off);
            s = _mm_packus_epi16(slo, shi);
        }
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        if (B == kCopy) {
            _mm_storeu_si128(out, s);
        } else if (B == kAdd || B == kRevSub) {
            // Adding or taking away nothing leaves the target (glows are
            // mostly black): the target is not even read.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xFFFF)
                continue;
            const __m128i d = _mm_loadu_si128(out);
            _mm_storeu_si128(out, B == kAdd ? _mm_adds_epu8(d, s) : _mm_subs_epu8(d, s));
        } else { // kAlpha: blocks all opaque (a copy) or all clear (nothing) go at once
            const __m128i a = _mm_and_si128(s, alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
                _mm_storeu_si128(out, s);
            } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) != 0xFFFF) {
                if (Identity) {
                    slo = _mm_unpacklo_epi8(s, zero);
                    shi = _mm_unpackhi_epi8(s, zero);
                }
                const __m128i d = _mm_loadu_si128(out);
                _mm_storeu_si128(out, _mm_packus_epi16(AlphaX8(slo, _mm_unpacklo_epi8(d, zero)),
                                                       AlphaX8(shi, _mm_unpackhi_epi8(d, zero))));
            }
        }
    }
    for (; i < n; ++i) {
        const uint32_t t = Contiguous ? src[i] : texRow[columns[i]];
        Put<B>(dst[i], Identity ? t : Shade(sh, t), st);
    }
}

template <int B>
RectRowFn VectorRowFor(bool identity, bool contiguous)
{
    if (identity)
        return contiguous ? VectorRow<B, true, true> : VectorRow<B, true, false>;
    return contiguous ? VectorRow<B, false, true> : VectorRow<B, false, false>;
}
#endif

// Texels as they are, at scale 1, where each one replaces the target (no
// blending, or alpha blending of opaque texels): a copy of the row.
void CopyRowContiguous(uint32_t* dst, const uint32_t* texRow, const int* columns, int n, const Shading&,
                       const refraster::DrawState&)
{
    std::memcpy(dst, texRow + columns[0], static_cast<size_t>(n) * sizeof(uint32_t));
}

template <int B>
constexpr RectRowFn RowFor(bool identity)
{
    return identity ? RectRow<B, true> : RectRow<B, false>;
}

RectRowFn PickRow(BlendKind b, const Shading& sh, bool contiguous, bool opaque)
{
    const bool identity = sh.identity;
    if (identity && contiguous && (b == kCopy || (b == kAlpha && opaque)))
        return CopyRowContiguous;
#ifdef __SSE2__
    if (identity || sh.affine) {
        if (b == kAlpha)
            return VectorRowFor<kAlpha>(identity, contiguous);
        if (b == kAdd && T().addSaturates)
            return VectorRowFor<kAdd>(identity, contiguous);
        if (b == kRevSub && T().revSubSaturates)
            return VectorRowFor<kRevSub>(identity, contiguous);
        if (b == kCopy && !identity)
            return VectorRowFor<kCopy>(identity, contiguous);
    }
#else
    (void)sh;
    (void)contiguous;
#endif
    switch (b) {
    case kCopy: return RowFor<kCopy>(identity);
    case kAlpha: return RowFor<kAlpha>(identity);
    case kAdd: return RowFor<kAdd>(identity);
    case kRevSub: return RowFor<kRevSub>(identity);
    case kRevAlpha: return RowFor<kRevAlpha>(identity);
    default: return RowFor<kOther>(identity);
    }
}

struct Point {
    double x, y;
};

inline double Edge(const Point& a, const Point& b, double px, double py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

inline bool TopLeft(const Point& a, const Point& b) { return (a.y == b.y && b.x > a.x) || b.y < a.y; }

inline bool Inside(double e, bool topLeft) { return e > 0 || (e == 0 && topLeft); }

// Whether the draw's triangles are culled: the reference's test on the sign
// of the area.
bool Culled(DWORD cull, double area)
{
    return area == 0 || (cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0);
}

// The vertex colours of a triangle as the reference reads them, 0..1 per channel.
struct Colours {
    float r[3], g[3], b[3], a[3];
};

// The texture stage for a colour that varies across the draw: the reference's
// operations on the interpolated colour and the texel, rounded as it rounds.
inline uint32_t ShadeVarying(const refraster::DrawState& s, DWORD alphaOp, uint32_t texel, float dr, float dg,
                             float db, float da)
{
    const float tr = Unit(Ch(texel, 16)), tg = Unit(Ch(texel, 8)), tb = Unit(texel & 255), ta = Unit(texel >> 24);
    const bool tex1 = (s.colorArg1 & 0xF) == D3DTA_TEXTURE, tex2 = (s.colorArg2 & 0xF) == D3DTA_TEXTURE;
    const bool atex1 = (s.alphaArg1 & 0xF) == D3DTA_TEXTURE, atex2 = (s.alphaArg2 & 0xF) == D3DTA_TEXTURE;
    const float r = RasterStageOp(s.colorOp, tex1 ? tr : dr, tex2 ? tr : dr, dr);
    const float g = RasterStageOp(s.colorOp, tex1 ? tg : dg, tex2 ? tg : dg, dg);
    const float b = RasterStageOp(s.colorOp, tex1 ? tb : db, tex2 ? tb : db, db);
    const float a = RasterStageOp(alphaOp, atex1 ? ta : da, atex2 ? ta : da, da);
    return RasterQuantise(a) << 24 | RasterQuantise(r) << 16 | RasterQuantise(g) << 8 | RasterQuantise(b);
}

// A triangle: the reference's edge tests and interpolation, pixel by pixel,
// with the blend kernels; with one vertex colour through the shading tables,
// with colours that vary (Varying) through the reference's own stage
// operations on the colour interpolated as it interpolates it.
template <int B, bool Varying>
void Triangle(uint32_t* pixels, const refraster::DrawState& s, const CpuTexels& tex, const Shading& sh,
              const refraster::Vertex* v0, const refraster::Vertex* v1, const refraster::Vertex* v2)
{
    Point p[3] = {{v0->x, v0->y}, {v1->x, v1->y}, {v2->x, v2->y}};
    const refraster::Vertex* v[3] = {v0, v1, v2};
    double area = Edge(p[0], p[1], p[2].x, p[2].y);
    if (Culled(s.cull, area))
        return;
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    const bool tl0 = TopLeft(p[1], p[2]), tl1 = TopLeft(p[2], p[0]), tl2 = TopLeft(p[0], p[1]);
    const double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    const double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    const int x0 = static_cast<int>(std::max(0.0, std::ceil(minX)));
    const int x1 = static_cast<int>(std::min(CpuRaster::kWidth - 1.0, std::floor(maxX)));
    const int y0 = static_cast<int>(std::max(0.0, std::ceil(minY)));
    const int y1 = static_cast<int>(std::min(CpuRaster::kHeight - 1.0, std::floor(maxY)));
    const long tw = tex.width, th = tex.height;
    const bool oneTexel = tw == 1 && th == 1;
    const Point* edges[3][2] = {{&p[1], &p[2]}, {&p[2], &p[0]}, {&p[0], &p[1]}};
    const bool tls[3] = {tl0, tl1, tl2};
    Colours c{};
    if (Varying)
        for (int i = 0; i < 3; ++i) {
            const DWORD d = v[i]->diffuse;
            c.r[i] = Unit(Ch(d, 16));
            c.g[i] = Unit(Ch(d, 8));
            c.b[i] = Unit(d & 255);
            c.a[i] = Unit(d >> 24);
        }
    // A disabled colour stage disables the alpha stage with it.
    const DWORD alphaOp = s.colorOp == D3DTOP_DISABLE ? static_cast<DWORD>(D3DTOP_DISABLE) : s.alphaOp;
    for (int y = y0; y <= y1; ++y) {
        // The centres inside form one run per row: each edge's test changes
        // once along it (the edge values are exact up to one rounding, which
        // keeps their order). Start at each edge's crossing and settle the
        // run's ends with the exact test.
        int lo = x0, hi = x1;
        for (int k = 0; k < 3 && lo <= hi; ++k) {
            const Point& a = *edges[k][0];
            const Point& b = *edges[k][1];
            auto in = [&](int x) { return Inside(Edge(a, b, x, y), tls[k]); };
            if (b.y == a.y) {
                if (!in(lo))
                    hi = lo - 1;
                continue;
            }
            const double cross = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
            const double guess = std::min(std::max(cross, lo - 1.0), hi + 1.0);
            if (b.y < a.y) { // inside to the right of the crossing
                int first = std::max(lo, static_cast<int>(std::floor(guess)));
                while (first > lo && in(first - 1))
                    --first;
                while (first <= hi && !in(first))
                    ++first;
                lo = first;
            } else { // inside to the left
                int last = std::min(hi, static_cast<int>(std::ceil(guess)));
                while (last < hi && in(last + 1))
                    ++last;
                while (last >= lo && !in(last))
                    --last;
                hi = last;
            }
        }
        uint32_t* row = pixels + static_cast<size_t>(y) * CpuRaster::kWidth;
        for (int x = lo; x <= hi; ++x) {
            const double e0 = Edge(p[1], p[2], x, y), e1 = Edge(p[2], p[0], x, y), e2 = Edge(p[0], p[1], x, y);
            const double l0 = e0 / area, l1 = e1 / area, l2 = e2 / area;
            uint32_t t = tex.argb[0]; // a texture of one texel (no texture): every coordinate finds it
            if (!oneTexel) {
                const float u = static_cast<float>(l0 * v[0]->u + l1 * v[1]->u + l2 * v[2]->u);
                const float vv = static_cast<float>(l0 * v[0]->v + l1 * v[1]->v + l2 * v[2]->v);
                t = tex.argb[Wrap(vv, th) * tw + Wrap(u, tw)];
            }
            if (Varying) {
                const float dr = static_cast<float>(l0 * c.r[0] + l1 * c.r[1] + l2 * c.r[2]);
                const float dg = static_cast<float>(l0 * c.g[0] + l1 * c.g[1] + l2 * c.g[2]);
                const float db = static_cast<float>(l0 * c.b[0] + l1 * c.b[1] + l2 * c.b[2]);
                const float da = static_cast<float>(l0 * c.a[0] + l1 * c.a[1] + l2 * c.a[2]);
                Put<B>(row[x], ShadeVarying(s, alphaOp, t, dr, dg, db, da), s);
            } else {
                Put<B>(row[x], sh.identity ? t : Shade(sh, t), s);
            }
        }
    }
}

using TriangleFn = void (*)(uint32_t*, const refraster::DrawState&, const CpuTexels&, const Shading&,
                            const refraster::Vertex*, const refraster::Vertex*, const refraster::Vertex*);

TriangleFn PickTriangle(BlendKind b, bool varying)
{
    static const TriangleFn fns[2][kBlendKinds] = {
        {Triangle<kCopy, false>, Triangle<kAlpha, false>, Triangle<kAdd, false>, Triangle<kRevSub, false>,
         Triangle<kRevAlpha, false>, Triangle<kOther, false>},
        {Triangle<kCopy, true>, Triangle<kAlpha, true>, Triangle<kAdd, true>, Triangle<kRevSub, true>,
         Triangle<kRevAlpha, true>, Triangle<kOther, true>}};
    return fns[varying][b];
}

// Texel coordinate at a pixel centre between two edges of a rectangle, as the
// interpolation between them gives it.
inline float Between(double pos, double a, double b, float ta, float tb)
{
    return static_cast<float>(ta + (pos - a) / (b - a) * (static_cast<double>(tb) - ta));
}

// The tables of a stage that passes every texel as it is.
const Shading& IdentityShading()
{
    static const Shading identity = [] {
        Shading sh{};
        for (int ch = 0; ch < 4; ++ch) {
            for (uint32_t t = 0; t < 256; ++t)
                sh.lut[ch][t] = static_cast<uint8_t>(t);
            sh.mul[ch] = 255;
            sh.off[ch] = 127;
        }
        sh.identity = sh.affine = true;
        return sh;
    }();
    return identity;
}

// Textures smaller than this are shaded as they are drawn.
constexpr long kShadedAtLeast = 1024;

} // namespace

// A texture's words through one shading, as the rows would shade them one by
// one (the same tables), kept by the words' stamp.
struct ShadedTexels {
    uint8_t lut[4][256];
    unsigned long seen = 0; // the frame it was last drawn in
    bool made = false;
    std::vector<uint32_t> words;
    bool opaque = false;
};

class CpuRaster::ShadedCache {
public:
    // The shaded words of the texels, made when the same texels are drawn
    // the same way in a later frame than the first; null until then.
    const ShadedTexels* Find(const CpuTexels& tex, const Shading& sh, unsigned long frame)
    {
        ShadedTexels& e = entries_[tex.stamp];
        if (std::memcmp(e.lut, sh.lut, sizeof e.lut) != 0) {
            // Another shading (or a new entry): made once it repeats.
            std::memcpy(e.lut, sh.lut, sizeof e.lut);
            e.made = false;
            e.words.clear();
            e.seen = frame;
            return nullptr;
        }
        if (!e.made && e.seen != frame) {
            const size_t n = static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height);
            e.words.resize(n);
            uint32_t alpha = 0xFF000000u;
            for (size_t i = 0; i < n; ++i) {
                e.words[i] = Shade(sh, tex.argb[i]);
                alpha &= e.words[i];
            }
            e.opaque = alpha == 0xFF000000u;
            e.made = true;
        }
        e.seen = frame;
        return e.made ? &e : nullptr;
    }
    // Forgets the textures not drawn for a while (changed, released, or
    // only seldom drawn this way).
    void Prune(unsigned long frame)
    {
        for (auto i = entries_.begin(); i != entries_.end();)
            i = frame - i->second.seen > kKeptFrames ? entries_.erase(i) : std::next(i);
    }
    static constexpr unsigned long kKeptFrames = 30;

private:
    std::unordered_map<uint64_t, ShadedTexels> entries_;
};

// The texel index of each pixel centre p0..p1-1 along one axis of a
// rectangle, as TexelAxis gives it, for what the key names.
struct AxisTable {
    // Fixed widths: with a `long` size (4 bytes on wasm32) the key had four
    // bytes of trailing padding there, which the hash and the compare read.
    struct Key {
        double a, b;
        float ta, tb;
        int64_t size;
        int32_t p0, p1;
    } key;
    bool valid = false;
    bool contiguous = false; // each index is the one before plus 1
    std::vector<int> index;
};

// Tables of both axes, in slots picked by the key's bits: a table is made
// again only when its slot held another key.
class CpuRaster::AxisCache {
public:
    const AxisTable& Columns(double a, double b, float ta, float tb, long size, int p0, int p1)
    {
        return Get(columns_, a, b, ta, tb, size, p0, p1);
    }
    const AxisTable& Rows(double a, double b, float ta, float tb, long size, int p0, int p1)
    {
        return Get(rows_, a, b, ta, tb, size, p0, p1);
    }

private:
    static constexpr int kSlotBits = 7;
    using Slots = AxisTable[1 << kSlotBits];
    static const AxisTable& Get(Slots& slots, double a, double b, float ta, float tb, long size, int p0, int p1)
    {
        AxisTable::Key key;
        static_assert(sizeof key == sizeof key.a + sizeof key.b + sizeof key.ta + sizeof key.tb + sizeof key.size +
                                       sizeof key.p0 + sizeof key.p1,
                      "the key has no padding: its bytes are hashed and compared");
        static_assert(sizeof key == 40, "the hash reads the key as five words");
        // Zeroed first all the same: no byte of it is left indeterminate.
        std::memset(&key, 0, sizeof key);
        key.a = a;
        key.b = b;
        key.ta = ta;
        key.tb = tb;
        key.size = size;
        key.p0 = p0;
        key.p1 = p1;
        uint64_t words[5];
        std::memcpy(words, &key, sizeof words);
        uint64_t h = 0;
        for (uint64_t w : words) {
            h = (h ^ w) * 0x9E3779B97F4A7C15u;
            h ^= h >> 29;
        }
        AxisTable& t = slots[h >> (64 - kSlotBits)];
        // Bit for bit: equal bits give equal indices.
        if (t.valid && std::memcmp(&t.key, &key, sizeof key) == 0)
            return t;
        const TexelAxis axis(a, b, ta, tb, size);
        t.index.resize(static_cast<size_t>(p1 - p0));
        bool contiguous = true;
        for (int p = p0; p < p1; ++p) {
            const int i = static_cast<int>(axis.At(p));
            contiguous = contiguous && (p == p0 || i == t.index[static_cast<size_t>(p - p0 - 1)] + 1);
            t.index[static_cast<size_t>(p - p0)] = i;
        }
        t.key = key;
        t.valid = true;
        t.contiguous = contiguous;
        return t;
    }
    Slots columns_, rows_;
};

// The exact index: the interpolation rounded to single precision, then
// floored and wrapped.
long TexelAxis::Exact(double pos) const { return Wrap(Between(pos, a_, b_, ta_, tb_), size_); }

TexelAxis::TexelAxis(double a, double b, float ta, float tb, long size)
    : a_(a), b_(b), ta_(ta), tb_(tb), size_(size), slope_((static_cast<double>(tb) - ta) / (b - a))
{
    // Rounding the coordinate to single precision moves it by at most half a
    // unit in its last place, 2^-24 of its size, which is at most the larger
    // end's; the double-precision estimate is off by far less. Four times
    // that, and a little, keeps the estimate's floor the exact one's.
    margin_ = (std::max(std::fabs(ta), std::fabs(tb)) * static_cast<double>(size) + 1) * 0x1p-22;
}

namespace {

const uint32_t kWhite = 0xFFFFFFFFu;

// Fills words with one colour, 16 bytes a store where the machine has them:
// the game clears the whole frame every time.
void FillWords(uint32_t* p, size_t n, uint32_t colour)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), c);
#endif
    for (; i < n; ++i)
        p[i] = colour;
}

} // namespace

bool CpuRendererWanted(const char* renderer)
{
    const char* choice = std::getenv("QUILZOLD_RENDERER");
    if (choice != nullptr && std::strcmp(choice, "cpu") == 0)
        return true;
    if (choice != nullptr && std::strcmp(choice, "gl") == 0)
        return false;
    if (renderer == nullptr)
        return false;
    return std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr ||
           std::strstr(renderer, "swrast") != nullptr;
}

CpuRaster::CpuRaster()
    : shaded_(std::make_unique<ShadedCache>()), pixels_(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u),
      target_(pixels_.data()), axes_(std::make_unique<AxisCache>())
{
    if (tables == nullptr)
        tables = new Tables();
}

CpuRaster::~CpuRaster() = default;

void CpuRaster::FillClear(int y, int x0, int x1) const
{
    FillWords(target_ + static_cast<size_t>(y) * kWidth + x0, static_cast<size_t>(x1 - x0), clearColour_);
    clearedWords_ += static_cast<unsigned long>(x1 - x0);
}

void CpuRaster::Settle() const
{
    if (!clearPending_)
        return;
    clearPending_ = false;
    for (int y = 0; y < kHeight; ++y)
        if (owedFrom_[y] < kWidth) {
            FillClear(y, owedFrom_[y], kWidth);
            owedFrom_[y] = kWidth;
        }
}

void CpuRaster::ClearRowFor(int y, int x0, int x1, bool replacing)
{
    int& owed = owedFrom_[y];
    if (x1 <= owed)
        return; // the words drawn over are final already
    // A replacing draw needs no clear under it, only in a gap before it; any
    // other draw blends with the clear's colour.
    const int fillTo = replacing ? x0 : x1;
    if (fillTo > owed)
        FillClear(y, owed, fillTo);
    owed = x1;
}

void CpuRaster::SetTarget(uint32_t* words)
{
    uint32_t* next = words != nullptr ? words : pixels_.data();
    if (next == target_)
        return;
    // The words a clear still owes come along as they are, and stay owed.
    std::memcpy(next, target_, static_cast<size_t>(kWidth) * kHeight * sizeof(uint32_t));
    target_ = next;
}

bool CpuRaster::SameOp(const Op& a, const refraster::Vertex* av, const Op& b, const refraster::Vertex* bv)
{
    if (a.clear != b.clear)
        return false;
    if (a.clear)
        return a.rectCount == b.rectCount && a.colour == b.colour &&
               (a.rectCount == 0 || std::memcmp(a.rects.data(), b.rects.data(), a.rectCount * sizeof(D3DRECT)) == 0);
    const refraster::DrawState &s = a.state, &t = b.state;
    if (s.blend != t.blend || s.srcBlend != t.srcBlend || s.destBlend != t.destBlend || s.blendOp != t.blendOp ||
        s.cull != t.cull || s.colorOp != t.colorOp || s.colorArg1 != t.colorArg1 || s.colorArg2 != t.colorArg2 ||
        s.alphaOp != t.alphaOp || s.alphaArg1 != t.alphaArg1 || s.alphaArg2 != t.alphaArg2)
        return false;
    const CpuTexels &x = a.texels, &y = b.texels;
    const bool sameTexels = x.argb == nullptr
                                ? y.argb == nullptr
                                : x.stamp != 0 && x.stamp == y.stamp && x.argb == y.argb && x.width == y.width &&
                                      x.height == y.height && x.opaque == y.opaque;
    // The vertices bit for bit: equal bits draw equal pixels.
    return sameTexels && a.type == b.type && a.count == b.count && a.vertexCount == b.vertexCount &&
           std::memcmp(av, bv, a.vertexCount * sizeof(refraster::Vertex)) == 0;
}

bool CpuRaster::LogAndHold(Op op, const refraster::Vertex* v)
{
    const size_t i = log_.ops.size();
    op.first = log_.vertices.size();
    if (v != nullptr)
        log_.vertices.insert(log_.vertices.end(), v, v + op.vertexCount);
    log_.ops.push_back(std::move(op));
    // Compared only while everything before it repeated the frame before.
    if (beforeValid_ && (i == 0 || holding_) && i < before_.ops.size()) {
        const Op& now = log_.ops.back();
        const Op& then = before_.ops[i];
        if (SameOp(now, log_.vertices.data() + now.first, then, before_.vertices.data() + then.first)) {
            holding_ = true;
            return true;
        }
    }
    if (holding_) {
        // The frame goes its own way from here: the target must first hold
        // what its calls so far make.
        holding_ = false;
        Replay(i);
    }
    return false;
}

void CpuRaster::Replay(size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Op& op = log_.ops[i];
        if (op.clear)
            ClearNow(op.rectCount, op.rectCount != 0 ? op.rects.data() : nullptr, op.colour);
        else
            DrawNow(op.state, op.texels, op.type, op.count, log_.vertices.data() + op.first);
    }
}

void CpuRaster::Finish()
{
    if (holding_) {
        if (log_.ops.size() == before_.ops.size()) {
            // The whole frame repeated the one before: the target holds it.
            // Calls after this point differ (the frame before had none), and
            // carry the frame out then.
            if (!repeatCounted_) {
                ++repeatedFrames_;
                repeatCounted_ = true;
            }
        } else {
            holding_ = false;
            Replay(log_.ops.size());
        }
    }
    Settle();
}

void CpuRaster::ForgetFrames()
{
    logging_ = beforeValid_ = holding_ = false;
    log_.Reset();
    before_.Reset();
}

void CpuRaster::Clear(DWORD count, const D3DRECT* rects, D3DCOLOR color)
{
    const bool whole = count == 0 || rects == nullptr;
    Op op{};
    op.clear = true;
    op.colour = color;
    if (whole) {
        // A new frame. The target holds the last one (when its calls alone
        // made it), or still the one before, when the last one was held back
        // throughout and never carried out.
        if (!holding_) {
            beforeValid_ = logging_;
            if (logging_)
                std::swap(before_, log_);
        }
        holding_ = false;
        repeatCounted_ = false;
        log_.Reset();
        if (++frames_ % ShadedCache::kKeptFrames == 0)
            shaded_->Prune(frames_);
        // Where the reference draws everything, its texture pointers would
        // have to be compared too: no frames are kept.
        logging_ = T().exactIdentity;
        if (logging_ && LogAndHold(std::move(op), nullptr))
            return;
        ClearNow(0, nullptr, color);
        return;
    }
    if (logging_) {
        op.rectCount = count;
        op.rects.assign(rects, rects + count);
        if (LogAndHold(std::move(op), nullptr))
            return;
    }
    ClearNow(count, rects, color);
}

void CpuRaster::Draw(const refraster::DrawState& state, const CpuTexels& texels, D3DPRIMITIVETYPE type, UINT count,
                     const refraster::Vertex* v)
{
    if (logging_) {
        Op op{};
        op.clear = false;
        op.state = state;
        op.texels = texels;
        op.type = type;
        op.count = count;
        op.vertexCount = VertexCount(type, count);
        if (LogAndHold(std::move(op), v))
            return;
    }
    DrawNow(state, texels, type, count, v);
}

void CpuRaster::ClearNow(DWORD count, const D3DRECT* rects, D3DCOLOR color)
{
    if (count == 0 || rects == nullptr) {
        clearPending_ = true;
        clearColour_ = color;
        std::fill(std::begin(owedFrom_), std::end(owedFrom_), 0);
        return;
    }
    Settle();
    for (DWORD i = 0; i < count; ++i) {
        const LONG x1 = std::max<LONG>(rects[i].x1, 0), x2 = std::min<LONG>(rects[i].x2, kWidth);
        for (LONG y = std::max<LONG>(rects[i].y1, 0); y < std::min<LONG>(rects[i].y2, kHeight); ++y)
            if (x2 > x1)
                FillWords(&target_[static_cast<size_t>(y) * kWidth + x1], static_cast<size_t>(x2 - x1), color);
    }
}

void CpuRaster::DrawNow(const refraster::DrawState& state, const CpuTexels& texels, D3DPRIMITIVETYPE type,
                        UINT count, const refraster::Vertex* v)
{
    const UINT vertexCount = VertexCount(type, count);
    if (!T().exactIdentity) {
        // The blend shortcuts do not hold: the reference draws everything.
        ++referenceDraws_;
        Settle();
        refraster::RasterDraw({target_, kWidth, kHeight}, state, type, count, v);
        return;
    }
    bool constant = true;
    for (UINT i = 1; i < vertexCount && constant; ++i)
        constant = v[i].diffuse == v[0].diffuse;
    // Varying colours need no tables (and would only push out the last ones).
    static const Shading unused{};
    const Shading& sh = constant ? ShadingFor(state, v[0].diffuse) : unused;
    const BlendKind blend = Classify(state);
    const CpuTexels tex = texels.argb != nullptr ? texels : CpuTexels{&kWhite, 1, 1};

    // An unrotated rectangle of one colour as a two-triangle fan, corners in
    // either order round, its texture coordinates following the axes.
    if (constant && type == D3DPT_TRIANGLEFAN && count == 2) {
        const bool across = v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[3].x && v[1].x == v[2].x &&
                            v[0].v == v[1].v && v[2].v == v[3].v && v[0].u == v[3].u && v[1].u == v[2].u;
        const bool down = v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[3].y && v[1].y == v[2].y &&
                          v[0].u == v[1].u && v[2].u == v[3].u && v[0].v == v[3].v && v[1].v == v[2].v;
        // Where a coordinate crosses 0 the reference's sum over the corners
        // can land a hair below 0 at a pixel whose exact value is 0, and
        // single precision keeps that hair: it then samples the last texel.
        // Only its own arithmetic gives the same texel there.
        const auto crossesZero = [](float a, float b) { return std::min(a, b) < 0 && std::max(a, b) >= 0; };
        if ((across || down) && !crossesZero(v[0].u, v[2].u) && !crossesZero(v[0].v, v[2].v)) {
            ++rectDraws_;
            const Point p0{v[0].x, v[0].y}, p1{v[1].x, v[1].y};
            if (Culled(state.cull, Edge(p0, p1, v[2].x, v[2].y)))
                return;
            // The corners opposite each other: 0 and 2.
            const double xa = v[0].x, xb = v[2].x, ya = v[0].y, yb = v[2].y;
            const float ua = v[0].u, ub = v[2].u, va = v[0].v, vb = v[2].v;
            // Left and top edges take the centres on them, right and bottom
            // ones do not; the diagonal gives each of its centres to one half.
            const double left = std::min(xa, xb), right = std::max(xa, xb);
            const double top = std::min(ya, yb), bottom = std::max(ya, yb);
            const int x0 = static_cast<int>(std::max(0.0, std::ceil(left)));
            const int x1 = static_cast<int>(std::min<double>(kWidth, std::ceil(right)));
            const int y0 = static_cast<int>(std::max(0.0, std::ceil(top)));
            const int y1 = static_cast<int>(std::min<double>(kHeight, std::ceil(bottom)));
            if (x1 <= x0 || y1 <= y0)
                return;
            const long tw = tex.width, th = tex.height;
            // A rectangle's texel columns and rows depend only on its edges,
            // coordinates, texture size and clipped span: the game's pictures
            // (tiles in the same places every frame, a sprite drawn many
            // times over) find them made already.
            const AxisTable& columns = axes_->Columns(xa, xb, ua, ub, tw, x0, x1);
            const AxisTable& rows = axes_->Rows(ya, yb, va, vb, th, y0, y1);
            const bool contiguous = columns.contiguous;
            // A picture shaded the same way frame after frame (a tinted glow
            // over the screen) takes its shaded words from the cache.
            const Shading* shading = &sh;
            const uint32_t* words = tex.argb;
            bool opaque = tex.opaque;
            if (!sh.identity && tex.stamp != 0 && static_cast<long>(x1 - x0) * (y1 - y0) * 2 >= tw * th &&
                tw * th >= kShadedAtLeast) {
                if (const ShadedTexels* shaded = shaded_->Find(tex, sh, frames_)) {
                    ++cachedShadingDraws_;
                    shading = &IdentityShading();
                    words = shaded->words.data();
                    opaque = shaded->opaque;
                }
            }
            const RectRowFn row = PickRow(blend, *shading, contiguous, opaque);
            // Where a picture replaces every pixel, a clear owed there is
            // needless.
            const bool replacing = blend == kCopy || row == CopyRowContiguous;
            for (int y = y0; y < y1; ++y) {
                if (clearPending_)
                    ClearRowFor(y, x0, x1, replacing);
                const long ty = rows.index[static_cast<size_t>(y - y0)];
                row(&target_[static_cast<size_t>(y) * kWidth + x0], words + ty * tw, columns.index.data(), x1 - x0,
                    *shading, state);
            }
            return;
        }
    }

    if (constant)
        ++triangleDraws_;
    else
        ++gradientDraws_;
    const TriangleFn triangle = PickTriangle(blend, !constant);
    Settle();
    uint32_t* px = target_;
    for (UINT i = 0; i < count; ++i) {
        switch (type) {
        case D3DPT_TRIANGLELIST:
            triangle(px, state, tex, sh, &v[3 * i], &v[3 * i + 1], &v[3 * i + 2]);
            break;
        case D3DPT_TRIANGLESTRIP:
            // Every other triangle of a strip is wound the other way round.
            if (i % 2 == 0)
                triangle(px, state, tex, sh, &v[i], &v[i + 1], &v[i + 2]);
            else
                triangle(px, state, tex, sh, &v[i + 1], &v[i], &v[i + 2]);
            break;
        default:
            triangle(px, state, tex, sh, &v[0], &v[i + 1], &v[i + 2]);
            break;
        }
    }
}

} // namespace qzplat
