// The CPU drawing path of the device: on a renderer that is itself software
// (llvmpipe, softpipe, swrast) the device rasterises the frame into a 640x480
// ARGB buffer with the reference rasteriser's rules, made fast, and GL only
// shows that buffer. A software GL renderer pays for generality on every
// pixel; this path pays only for the one vertex format and blend table the
// game uses.
#pragma once

#include "ref_raster.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace qzplat {

// A draw's texture as 32-bit ARGB texels, top row first (null: no texture).
struct CpuTexels {
    const uint32_t* argb;
    int width, height;
    bool opaque = false; // every texel's alpha is 255
    // Names the words' content for good: draws with the same stamp (not 0)
    // sample the same words. 0: unknown, never taken for the same.
    uint64_t stamp = 0;
    // Holds the words, unchanged, while a draw that samples them waits (see
    // CpuRaster's repeated frames).
    std::shared_ptr<const void> keep = nullptr;
};

class CpuRaster {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    CpuRaster();
    ~CpuRaster();
    CpuRaster(const CpuRaster&) = delete;
    CpuRaster& operator=(const CpuRaster&) = delete;
    // The frame drawn so far, 640 words a row, to change by hand: the frame
    // is then no longer what its draws made, and the next frame cannot be
    // found equal to it.
    uint32_t* Pixels()
    {
        Finish();
        ForgetFrames();
        return target_;
    }
    // The frame drawn so far, to show or read.
    const uint32_t* Frame()
    {
        Finish();
        return target_;
    }
    // Draws from now on into the given 640x480 words (a window's own image,
    // so that showing the frame needs no copy), or into the raster's own
    // buffer (null); the frame so far moves there. Whoever passes words keeps
    // them valid until the next call.
    void SetTarget(uint32_t* words);
    // Whether the frame is drawn into words passed to SetTarget.
    bool External() const { return target_ != pixels_.data(); }

    // Clears the whole buffer (no rectangles) or the given rectangles. A whole
    // clear is carried out row by row as draws reach each row: where a picture
    // replaces pixels first (left to right, as the game draws its tiles) they
    // are never cleared.
    void Clear(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    // Draws triangles with the reference's results: pixel for pixel the same.
    void Draw(const refraster::DrawState& state, const CpuTexels& texels, D3DPRIMITIVETYPE type, UINT count,
              const refraster::Vertex* vertices);

    // Draws that took each route since the start (benchmarks, tests).
    unsigned long RectDraws() const { return rectDraws_; }
    unsigned long TriangleDraws() const { return triangleDraws_; }
    unsigned long GradientDraws() const { return gradientDraws_; }
    unsigned long ReferenceDraws() const { return referenceDraws_; }
    // Rectangles whose shaded texels came from the cache of pictures drawn
    // in one colour frame after frame.
    unsigned long CachedShadingDraws() const { return cachedShadingDraws_; }

    // Words that whole clears have written since the start (tests).
    unsigned long ClearedWords() const { return clearedWords_; }
    // Frames found equal to the one before, which the target held already
    // (tests, benchmarks).
    unsigned long RepeatedFrames() const { return repeatedFrames_; }

private:
    // A frame is the whole clear that begins it and the clears and draws
    // after it. A frame that repeats the one before, call for call, with the
    // same texels (by their stamps), gives the same words, and the target
    // holds them already: its calls are only kept and compared, and carried
    // out only from the first one that differs. (The game's title and other
    // still screens draw the same frame again and again.)
    struct Op {
        bool clear;
        DWORD rectCount;  // a clear: 0 for the whole target
        D3DCOLOR colour;  // a clear's
        std::vector<D3DRECT> rects;
        refraster::DrawState state; // a draw's (its texture pointer is not compared: the texels are)
        CpuTexels texels{nullptr, 0, 0};
        D3DPRIMITIVETYPE type;
        UINT count;
        size_t first, vertexCount; // in the frame's vertices
    };
    struct FrameLog {
        std::vector<Op> ops;
        std::vector<refraster::Vertex> vertices;
        void Reset()
        {
            ops.clear();
            vertices.clear();
        }
    };
    static bool SameOp(const Op& a, const refraster::Vertex* av, const Op& b, const refraster::Vertex* bv);
    // Logs a clear or draw of the frame; whether it is held back (it repeats
    // the frame before so far).
    bool LogAndHold(Op op, const refraster::Vertex* v);
    // Carries out the frame's first n calls, held back so far.
    void Replay(size_t n);
    // Before the frame is read or shown: the calls held back, then the clear.
    void Finish();
    void ForgetFrames();
    void ClearNow(DWORD count, const D3DRECT* rects, D3DCOLOR color);
    void DrawNow(const refraster::DrawState& state, const CpuTexels& texels, D3DPRIMITIVETYPE type, UINT count,
                 const refraster::Vertex* vertices);

    FrameLog log_, before_; // this frame's calls; the last frame's
    bool logging_ = false;  // log_ begins with a whole clear and made every word of the target
    bool beforeValid_ = false; // the target holds what before_ made (with what a clear still owes)
    bool holding_ = false;  // log_ repeats before_ so far and none of it was carried out
    bool repeatCounted_ = false;
    unsigned long frames_ = 0; // whole clears so far
    // Pictures drawn in one colour frame after frame, shaded once.
    class ShadedCache;
    std::unique_ptr<ShadedCache> shaded_;
    unsigned long repeatedFrames_ = 0;

    // Carries out what a whole clear still owes.
    void Settle() const;
    // Row y is about to be drawn over from x0 to x1 (replacing every pixel
    // there, or not): the clear's colour goes where it is still owed and the
    // draw will need it.
    void ClearRowFor(int y, int x0, int x1, bool replacing);
    void FillClear(int y, int x0, int x1) const;

    std::vector<uint32_t> pixels_;
    uint32_t* target_;
    // A whole clear still owed: each row holds its final words (drawn or
    // cleared) left of owedFrom_[y], and owes the clear's colour from there on.
    mutable bool clearPending_ = false;
    uint32_t clearColour_ = 0;
    mutable int owedFrom_[kHeight] = {};
    mutable unsigned long clearedWords_ = 0;
    // The texel columns and rows of rectangles drawn lately.
    class AxisCache;
    std::unique_ptr<AxisCache> axes_;
    unsigned long cachedShadingDraws_ = 0;
    unsigned long rectDraws_ = 0, triangleDraws_ = 0, gradientDraws_ = 0, referenceDraws_ = 0;
};

// The texel index along one axis of an unrotated rectangle (edges at a and b
// with texture coordinates ta and tb, size texels, wrapped) at a pixel centre:
// Exact interpolates and rounds as the reference's rules have it, one
// division a pixel; At gives the same index from a product, and goes the
// exact way only where the product lies too near a texel's edge to tell.
class TexelAxis {
public:
    TexelAxis(double a, double b, float ta, float tb, long size);
    long At(double pos) const
    {
        const double e = (ta_ + (pos - a_) * slope_) * static_cast<double>(size_);
        // The floor, without a library call (the conversion rounds towards
        // zero); out of range it is the least long, as the conversion gives.
        long i = static_cast<long>(e);
        if (static_cast<double>(i) > e && i != LONG_MIN)
            --i;
        // (A NaN fails both tests and goes the exact way.)
        if (e - static_cast<double>(i) > margin_ && static_cast<double>(i + 1) - e > margin_) {
            if (i >= 0 && i < size_)
                return i;
            const long w = i % size_;
            return w < 0 ? w + size_ : w;
        }
        return Exact(pos);
    }
    long Exact(double pos) const;

private:
    double a_, b_;
    float ta_, tb_;
    long size_;
    double slope_, margin_;
};

// Whether the device draws on the CPU: QUILZOLD_RENDERER=cpu or =gl decides,
// otherwise a software GL renderer (by its name) gets the CPU path.
bool CpuRendererWanted(const char* glRenderer);

} // namespace qzplat
