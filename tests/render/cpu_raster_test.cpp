// The CPU drawing path's own routes held against the reference rasteriser,
// without a window: every source, target and alpha byte through the alpha
// blend, the shaded and blended rows of each blend kind at scale 1 and
// stretched, wrapped texture coordinates, and clears with and without the
// picture that covers them, frames that repeat the last one. Each case
// compares every word of the frame.
#include <gtest/gtest.h>

#include "cpu_raster.h"
#include "d3d_device_base.h"
#include "mem_texture.h"
#include "ref_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using refraster::DrawState;
using refraster::Vertex;

const int W = qzplat::CpuRaster::kWidth, H = qzplat::CpuRaster::kHeight;

// A memory texture the reference samples, with its words for the CPU path.
class Texture {
public:
    Texture(int w, int h) : w_(w), h_(h), argb_(static_cast<size_t>(w) * h)
    {
        tex_ = new memtex::MemTexture(nullptr, static_cast<UINT>(w), static_cast<UINT>(h), 1, D3DFMT_A8R8G8B8,
                                      D3DPOOL_MANAGED);
    }
    ~Texture() { tex_->Release(); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    uint32_t& At(int x, int y) { return argb_[static_cast<size_t>(y) * w_ + x]; }
    // Copies the words into the texture; call after the last change.
    void Upload()
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(tex_->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < h_; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &argb_[static_cast<size_t>(y) * w_],
                        static_cast<size_t>(w_) * 4);
        tex_->UnlockRect(0);
    }
    qzplat::CpuTexels Texels() const
    {
        bool opaque = true;
        for (uint32_t t : argb_)
            opaque = opaque && t >> 24 == 255;
        return {argb_.data(), w_, h_, opaque};
    }
    memtex::MemTexture* Mem() { return tex_; }

private:
    int w_, h_;
    std::vector<uint32_t> argb_;
    memtex::MemTexture* tex_;
};

// An axis-aligned rectangle as a two-triangle fan (the game's sprites).
std::vector<Vertex> Rect(float x0, float y0, float x1, float y1, DWORD diffuse, float u0 = 0, float v0 = 0,
                         float u1 = 1, float v1 = 1)
{
    return {{x0, y0, 0, 1, diffuse, u0, v0},
            {x1, y0, 0, 1, diffuse, u1, v0},
            {x1, y1, 0, 1, diffuse, u1, v1},
            {x0, y1, 0, 1, diffuse, u0, v1}};
}

DrawState Blend(DWORD src, DWORD dst, DWORD op)
{
    DrawState s;
    s.blend = true;
    s.srcBlend = src;
    s.destBlend = dst;
    s.blendOp = op;
    s.cull = D3DCULL_NONE;
    return s;
}

// Where the CPU path's frame first differs from the reference's, or -1.
long FirstDifference(const uint32_t* got, const std::vector<uint32_t>& want)
{
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i])
            return static_cast<long>(i);
    return -1;
}

std::string Describe(const uint32_t* got, const std::vector<uint32_t>& want, long at)
{
    char text[128];
    std::snprintf(text, sizeof text, "first difference at x %ld, y %ld: got %08X, reference %08X", at % W, at / W,
                  got[at], want[at]);
    return text;
}

// Fills both frames with the same pattern of every byte value.
void Fill(qzplat::CpuRaster& cpu, std::vector<uint32_t>& ref, uint32_t seed)
{
    uint32_t h = seed * 2654435761u + 1;
    for (size_t i = 0; i < ref.size(); ++i) {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        ref[i] = h;
    }
    std::memcpy(cpu.Pixels(), ref.data(), ref.size() * 4);
}

// Every texel value of each channel, with alphas covering all bytes too
// (rows differ in alpha), plus whole runs of opaque and clear texels so
// blocks of four take their shortcuts.
void FillEveryByte(Texture& t, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = static_cast<uint32_t>(x * 7 + y * 61) & 255;
            if ((x / 16 + y) % 5 == 0)
                a = 255;
            else if ((x / 16 + y) % 5 == 1)
                a = 0;
            t.At(x, y) = a << 24 | static_cast<uint32_t>(x & 255) << 16 | static_cast<uint32_t>(255 - (x & 255)) << 8 |
                         static_cast<uint32_t>((x ^ (y * 37)) & 255);
        }
}

// Every source byte over every target byte, for every source alpha: the
// blend by alpha equals the reference's blend of the same two words.
TEST(CpuRasterTest, AlphaBlendOfEverySourceOverEveryTargetByteMatchesTheReference)
{
    qzplat::CpuRaster cpu;
    Texture tex(256, 1);
    DrawState state = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    state.texture = tex.Mem();
    const std::vector<Vertex> quad = Rect(0, 0, 256, 256, 0xFFFFFFFF);
    long failures = 0;
    for (uint32_t a = 0; a < 256 && failures < 10; ++a) {
        // Column x is the source byte, row y the target byte (each channel
        // mixes them differently; the target's alpha is y).
        for (uint32_t x = 0; x < 256; ++x)
            tex.At(static_cast<int>(x), 0) = a << 24 | x << 16 | (255 - x) << 8 | (x ^ 0xA5);
        uint32_t* px = cpu.Pixels();
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x)
                px[y * W + x] = y << 24 | y << 16 | (y ^ 0x5A) << 8 | (255 - y);
        cpu.Draw(state, tex.Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x) {
                const uint32_t dst = y << 24 | y << 16 | (y ^ 0x5A) << 8 | (255 - y);
                const uint32_t want = refraster::RasterBlend(state, tex.At(static_cast<int>(x), 0), dst);
                if (px[y * W + x] != want && ++failures < 10)
                    ADD_FAILURE() << std::hex << "alpha " << a << ", source " << tex.At(static_cast<int>(x), 0)
                                  << " over " << dst << ": got " << px[y * W + x] << ", reference " << want;
            }
    }
    EXPECT_EQ(failures, 0);
}

struct StageCase {
    const char* name;
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

struct BlendCase {
    const char* name;
    DWORD src, dst, op;
    bool enabled;
};

// Rows of every blend kind with shading the path takes as whole numbers
// (modulate, select either argument) and shading it cannot (doubling,
// adding), at scale 1, stretched (columns repeat) and shrunk (columns skip),
// over a target of every byte value: each word as the reference draws it.
TEST(CpuRasterTest, ShadedRowsOfEveryBlendKindMatchTheReference)
{
    const StageCase stages[] = {
        {"texture as it is", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {"modulate colour, texture alpha", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {"diffuse colour, modulated alpha", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    };
    const BlendCase blends[] = {
        {"none", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, false},
        {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, true},
        {"add", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, true},
        {"take away", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, true},
        {"alpha taken away", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_REVSUBTRACT, true},
    };
    const DWORD diffuses[] = {0xFFFFFFFF, 0x80FF4020, 0x7F7F7F7F, 0x00FFFFFF, 0xC0123456, 0xFF000000};
    struct Span {
        const char* name;
        float x0, x1, u0, u1;
    };
    // The texture is 256 wide and 4 high (rows repeat down the frame). The
    // coordinates step by powers of two, as the game's do: both renderers
    // then find the same texel at a texel's very edge.
    const Span spans[] = {{"scale 1", 3, 259, 0, 1},
                          {"scale 1, unaligned end", 10, 261, 0, 251.0f / 256},
                          {"stretched 2x", 1, 513, 0, 1},
                          {"shrunk", 0, 202, 0, 1.5f},
                          {"wrapping above 1", 5, 517, 0.75f, 2.75f},
                          {"wrapping above 1, stretched", 0, 640, 0.5f, 1.75f}};
    Texture tex(256, 4);
    FillEveryByte(tex, 256, 4);
    tex.Upload();
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    uint32_t seed = 0;
    for (const StageCase& sc : stages)
        for (const BlendCase& bc : blends)
            for (DWORD diffuse : diffuses)
                for (const Span& sp : spans) {
                    DrawState state = Blend(bc.src, bc.dst, bc.op);
                    state.blend = bc.enabled;
                    state.colorOp = sc.colorOp;
                    state.colorArg1 = sc.colorArg1;
                    state.colorArg2 = sc.colorArg2;
                    state.alphaOp = sc.alphaOp;
                    state.alphaArg1 = sc.alphaArg1;
                    state.alphaArg2 = sc.alphaArg2;
                    state.texture = tex.Mem();
                    Fill(cpu, ref, ++seed);
                    const std::vector<Vertex> quad = Rect(sp.x0, 3, sp.x1, 35, diffuse, sp.u0, 0, sp.u1, 8);
                    cpu.Draw(state, tex.Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
                    refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
                    const long at = FirstDifference(cpu.Pixels(), ref);
                    EXPECT_EQ(at, -1) << sc.name << ", blend " << bc.name << ", colour " << std::hex << diffuse
                                      << ", " << sp.name << ": " << (at >= 0 ? Describe(cpu.Pixels(), ref, at) : "");
                }
}

// Triangles (turned, so no rectangle route) whose texture coordinates run
// below 0 and above 1: each pixel finds its texel as the reference does, with
// one colour and with colours varying across the draw, in textures of every
// shape (one texel wide or high too) and with none.
TEST(CpuRasterTest, TurnedTrianglesWithWrappedCoordinatesMatchTheReference)
{
    struct Shape {
        int w, h; // 0: no texture
    };
    const Shape shapes[] = {{64, 32}, {1, 32}, {32, 1}, {1, 1}, {0, 0}};
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    const DWORD colours[][3] = {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFF20C040, 0x80FFFFFF, 0x10405060}};
    uint32_t seed = 100;
    for (const Shape& shape : shapes) {
        std::unique_ptr<Texture> tex;
        if (shape.w > 0) {
            tex = std::make_unique<Texture>(shape.w, shape.h);
            FillEveryByte(*tex, shape.w, shape.h);
            tex->At(0, 0) = 0x80402010; // not white, so that a lost texture shows
            tex->Upload();
        }
        for (const auto& c : colours) {
            const std::vector<Vertex> tris = {{20.5f, 10.25f, 0, 1, c[0], -2.3f, -1.7f},  {610.0f, 40.0f, 0, 1, c[1], 3.1f, -0.4f},
                                              {90.0f, 470.0f, 0, 1, c[2], -0.6f, 2.9f},   {600.0f, 60.0f, 0, 1, c[0], 0.3f, 0.2f},
                                              {630.0f, 400.0f, 0, 1, c[1], -1.1f, 1.6f}, {120.0f, 475.0f, 0, 1, c[2], 2.2f, -3.3f}};
            for (bool blend : {false, true}) {
                DrawState state = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
                state.blend = blend;
                state.colorArg2 = D3DTA_DIFFUSE;
                state.texture = tex ? tex->Mem() : nullptr;
                Fill(cpu, ref, ++seed);
                cpu.Draw(state, tex ? tex->Texels() : qzplat::CpuTexels{nullptr, 0, 0}, D3DPT_TRIANGLELIST, 2,
                         tris.data());
                refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLELIST, 2, tris.data());
                const long at = FirstDifference(cpu.Pixels(), ref);
                EXPECT_EQ(at, -1) << "texture " << shape.w << "x" << shape.h << ", " << (blend ? "blended" : "copied")
                                  << ", colours " << std::hex << c[1] << ": "
                                  << (at >= 0 ? Describe(cpu.Pixels(), ref, at) : "");
            }
        }
    }
}

// A whole clear and then one draw: where the draw replaces every pixel the
// clear may be left out, everywhere else the clear's colour must show through
// or under the draw, as in the reference's frame. The words the clear wrote
// tell whether it was left out where it could be.
TEST(CpuRasterTest, ClearUnderAWholeFramePictureShowsWhereThePictureLetsIt)
{
    struct Case {
        const char* name;
        bool blend;
        DWORD diffuse;
        uint32_t oddTexel; // texel (5, 7) of an otherwise opaque picture
        float x0, y0, x1, y1;
        unsigned long cleared; // words the clear wrote
    };
    const unsigned long all = static_cast<unsigned long>(W) * H;
    const Case cases[] = {
        {"opaque picture, alpha blended", true, 0xFFFFFFFF, 0xFF102030, 0, 0, 640, 480, 0},
        {"opaque picture, no blending", false, 0xFFFFFFFF, 0xFF102030, 0, 0, 640, 480, 0},
        {"picture with alpha, no blending", false, 0xFFFFFFFF, 0x40102030, 0, 0, 640, 480, 0},
        {"one clear texel, alpha blended", true, 0xFFFFFFFF, 0x00102030, 0, 0, 640, 480, all},
        {"one half-clear texel, alpha blended", true, 0xFFFFFFFF, 0x80102030, 0, 0, 640, 480, all},
        {"opaque picture made half-clear by the colour", true, 0x80FFFFFF, 0xFF102030, 0, 0, 640, 480, all},
        {"opaque picture a column short", true, 0xFFFFFFFF, 0xFF102030, 0, 0, 639, 480, 480},
        {"opaque picture a column short on the left", true, 0xFFFFFFFF, 0xFF102030, 1, 0, 640, 480, 480},
        {"opaque picture a row short", true, 0xFFFFFFFF, 0xFF102030, 0, 1, 640, 480, 640},
        {"opaque picture beyond the frame", true, 0xFFFFFFFF, 0xFF102030, 0, 0, 704, 512, 0},
    };
    // A picture as the game keeps one: in a texture of powers of two.
    Texture tex(1024, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x)
            tex.At(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 3 + y) << 8 | static_cast<uint32_t>(x ^ y);
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    uint32_t seed = 200;
    for (const Case& c : cases) {
        tex.At(5, 7) = c.oddTexel;
        tex.Upload();
        DrawState state = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
        state.blend = c.blend;
        state.colorArg2 = D3DTA_DIFFUSE;
        state.alphaOp = D3DTOP_MODULATE;
        state.alphaArg2 = D3DTA_DIFFUSE;
        state.texture = tex.Mem();
        Fill(cpu, ref, ++seed);
        const unsigned long cleared = cpu.ClearedWords();
        cpu.Clear(0, nullptr, 0xFF336699);
        std::fill(ref.begin(), ref.end(), 0xFF336699u);
        const float du = 1.0f / 1024, dv = 1.0f / 512;
        const std::vector<Vertex> quad =
            Rect(c.x0, c.y0, c.x1, c.y1, c.diffuse, c.x0 * du, c.y0 * dv, c.x1 * du, c.y1 * dv);
        cpu.Draw(state, tex.Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
        refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
        const long at = FirstDifference(cpu.Pixels(), ref);
        EXPECT_EQ(at, -1) << c.name << ": " << (at >= 0 ? Describe(cpu.Pixels(), ref, at) : "");
        EXPECT_EQ(cpu.ClearedWords() - cleared, c.cleared) << c.name;
    }
    // A clear that nothing draws over, and one before rectangles are cleared.
    cpu.Clear(0, nullptr, 0xFF445566);
    EXPECT_EQ(cpu.Pixels()[W * H - 1], 0xFF445566u);
    cpu.Clear(0, nullptr, 0xFF010203);
    const D3DRECT r = {10, 10, 20, 20};
    cpu.Clear(1, &r, 0xFFFFFFFF);
    EXPECT_EQ(cpu.Pixels()[0], 0xFF010203u);
    EXPECT_EQ(cpu.Pixels()[15 * W + 15], 0xFFFFFFFFu);
}

// A picture in tiles of 256 (the right ones opaque only on their left half,
// the rest clear) over a clear, then a sprite over both, in the game's order
// (left to right, row by row) and in others: the frame is the reference's,
// and in the game's order only the words no tile replaces are cleared.
TEST(CpuRasterTest, ClearUnderATiledPictureIsOwedOnlyWhereNoTileReplacesIt)
{
    std::unique_ptr<Texture> tiles[2][3];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            tiles[r][c] = std::make_unique<Texture>(256, 256);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    tiles[r][c]->At(x, y) = c == 2 && x >= 128 ? 0x00FFFFFFu
                                                               : 0xFF000000u | static_cast<uint32_t>(r * 3 + c) << 20 |
                                                                     static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
            tiles[r][c]->Upload();
        }
    Texture sprite(32, 32);
    FillEveryByte(sprite, 32, 32);
    sprite.Upload();
    struct Order {
        const char* name;
        int cells[6]; // row * 3 + column
        unsigned long cleared;
    };
    const Order orders[] = {{"row by row", {0, 1, 2, 3, 4, 5}, 128 * 480},
                            {"column by column", {0, 3, 1, 4, 2, 5}, 128 * 480},
                            {"right to left", {2, 1, 0, 5, 4, 3}, 640 * 480}};
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    DrawState state = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    uint32_t seed = 300;
    for (const Order& o : orders) {
        Fill(cpu, ref, ++seed);
        const unsigned long cleared = cpu.ClearedWords();
        cpu.Clear(0, nullptr, 0xFF204060);
        std::fill(ref.begin(), ref.end(), 0xFF204060u);
        for (int cell : o.cells) {
            const int r = cell / 3, c = cell % 3;
            // Placed as the game places tiles: half a pixel up and left.
            const std::vector<Vertex> quad = Rect(c * 256 - 0.5f, r * 256 - 0.5f, c * 256 + 255.5f, r * 256 + 255.5f,
                                                  0xFFFFFFFF);
            state.texture = tiles[r][c]->Mem();
            cpu.Draw(state, tiles[r][c]->Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
            refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
        }
        const std::vector<Vertex> quad = Rect(590, 200, 622, 232, 0xFFFFFFFF);
        state.texture = sprite.Mem();
        cpu.Draw(state, sprite.Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
        refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
        const long at = FirstDifference(cpu.Pixels(), ref);
        EXPECT_EQ(at, -1) << o.name << ": " << (at >= 0 ? Describe(cpu.Pixels(), ref, at) : "");
        EXPECT_EQ(cpu.ClearedWords() - cleared, o.cleared) << o.name;
    }
}

// The frame moves with the words it is drawn into, a clear still waiting too.
TEST(CpuRasterTest, DrawingIntoOtherWordsCarriesTheFrameOver)
{
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> window(static_cast<size_t>(W) * H, 0xDEADBEEF), want(static_cast<size_t>(W) * H);
    Fill(cpu, want, 7);
    cpu.SetTarget(window.data());
    EXPECT_TRUE(cpu.External());
    EXPECT_EQ(cpu.Pixels(), window.data());
    EXPECT_EQ(FirstDifference(window.data(), want), -1);
    const D3DRECT r = {0, 0, 8, 8};
    cpu.Clear(1, &r, 0xFF00FF00);
    EXPECT_EQ(window[7 * W + 7], 0xFF00FF00u);
    cpu.Clear(0, nullptr, 0xFF123456);
    cpu.SetTarget(nullptr);
    EXPECT_FALSE(cpu.External());
    EXPECT_NE(cpu.Pixels(), window.data());
    EXPECT_EQ(cpu.Pixels()[W * H / 2], 0xFF123456u);
}

// The texel index of a rectangle's pixel centres from a product equals the
// one from the exact interpolation: at random positions, and at positions
// right at the edge of a texel, where a product off by the last bit of a
// float would find the neighbour.
TEST(CpuRasterTest, TexelIndexFromAProductIsTheExactOne)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> unit(0, 1);
    const long sizes[] = {1, 2, 16, 256, 1024, 4096};
    long checked = 0, mismatches = 0;
    for (int axis = 0; axis < 20000; ++axis) {
        const double a = unit(rng) * 1400 - 400, b = a + (unit(rng) < 0.5 ? -1 : 1) * (0.5 + unit(rng) * 900);
        const float ta = static_cast<float>(unit(rng) * 8 - 4), tb = static_cast<float>(ta + unit(rng) * 6 - 3);
        const long size = sizes[axis % 6];
        const qzplat::TexelAxis t(a, b, ta, tb, size);
        auto check = [&](double pos) {
            ++checked;
            if (t.At(pos) != t.Exact(pos) && ++mismatches < 10)
                ADD_FAILURE() << "edges " << a << ", " << b << ", coordinates " << ta << ", " << tb << ", size "
                              << size << ": at " << pos << " " << t.At(pos) << ", exactly " << t.Exact(pos);
        };
        for (int k = 0; k < 8; ++k)
            check(a + (b - a) * unit(rng));
        // Where the interpolation crosses texel edges: the crossing and the
        // nearest doubles around it.
        if (tb == ta)
            continue;
        for (int k = 0; k < 4; ++k) {
            const double n = std::floor(std::min(ta, tb) * size) + 1 + k;
            const double pos = a + (n / size - ta) / ((static_cast<double>(tb) - ta) / (b - a));
            if (!(std::min(a, b) <= pos && pos <= std::max(a, b)))
                continue;
            double p = pos;
            for (int step = 0; step < 40; ++step)
                p = std::nextafter(p, -1e300);
            for (int step = 0; step < 80; ++step, p = std::nextafter(p, 1e300))
                if (std::min(a, b) <= p && p <= std::max(a, b))
                    check(p);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

// Rectangles one after another that share some of what places their texels
// (the same edges with another texture width or other coordinates, the same
// coordinates elsewhere): each draw's texels as the reference finds them.
TEST(CpuRasterTest, RectanglesInARowEachFindTheirOwnTexels)
{
    Texture wide(64, 8), narrow(32, 8), big(1024, 8);
    FillEveryByte(wide, 64, 8);
    FillEveryByte(narrow, 32, 8);
    FillEveryByte(big, 1024, 8);
    wide.Upload();
    narrow.Upload();
    big.Upload();
    struct Step {
        Texture* tex;
        float x0, x1, u0, u1;
    };
    const Step steps[] = {{&wide, 10, 138, 0, 2},    {&narrow, 10, 138, 0, 2},   {&wide, 10, 138, 0, 2},
                          {&wide, 10, 138, 0, 1},    {&wide, 10, 138, 0.5f, 2}, {&wide, 11, 139, 0.5f, 2},
                          {&narrow, 11, 139, 0.5f, 2}, {&narrow, 11, 75, 0.5f, 2},
                          // Coordinates that cross 0 from below, off the left
                          // edge (a texel edge on a pixel centre) and on screen.
                          {&wide, -4, 124, -0.0625f, 1.9375f}, {&wide, -64, 64, -1, 1},
                          {&narrow, -3, 61, -0.09375f, 1.90625f}, {&big, -64, 960, -0.0625f, 0.9375f},
                          {&big, -64, 576, -0.0625f, 0.5625f}, {&wide, 10, 138, -0.5f, 1.5f},
                          {&narrow, 7, 71, -1.25f, 0.75f}, {&big, 3, 600, -0.3f, 0.4f}};
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    Fill(cpu, ref, 400);
    DrawState state = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    int n = 0;
    for (const Step& st : steps) {
        // Each draw on rows of its own, so every one shows in the frame.
        const float y = 20.0f * n++;
        const std::vector<Vertex> quad = Rect(st.x0, y, st.x1, y + 16, 0xFFFFFFFF, st.u0, 0, st.u1, 1);
        state.texture = st.tex->Mem();
        cpu.Draw(state, st.tex->Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
        refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
    }
    const long at = FirstDifference(cpu.Pixels(), ref);
    EXPECT_EQ(at, -1) << (at >= 0 ? Describe(cpu.Pixels(), ref, at) : "");
}

// Rectangles of random places, sizes and texture coordinates: wholly below
// 0, wholly above it, and crossing it, where the reference's sum over the
// corners can fall a hair below a texel edge at 0.
TEST(CpuRasterTest, RectanglesOfRandomPlacesAndCoordinatesMatchTheReference)
{
    Texture big(1024, 8), wide(64, 8);
    FillEveryByte(big, 1024, 8);
    FillEveryByte(wide, 64, 8);
    big.Upload();
    wide.Upload();
    std::mt19937 rng(5);
    const DrawState blend = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    for (int i = 0; i < 600; ++i) {
        Texture* tex = i % 2 ? &big : &wide;
        const float tw = i % 2 ? 1024.0f : 64.0f;
        const float x0 = -static_cast<float>(rng() % 200), w = static_cast<float>(64 + rng() % 600);
        const float y0 = static_cast<float>(rng() % 400) - 50, h = static_cast<float>(8 + rng() % 100);
        // The range in texels: starting below 0, at or above it, or crossing it.
        const float shift = static_cast<float>(i % 3) - 1.0f;
        const float u0 = (shift * 256 - static_cast<float>(rng() % 200)) / tw;
        const float u1 = u0 + w / tw * static_cast<float>(1 + rng() % 3) / 2;
        const float v0 = shift - static_cast<float>(rng() % 8) / 8, v1 = v0 + static_cast<float>(1 + rng() % 4) / 2;
        qzplat::CpuRaster cpu;
        std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
        Fill(cpu, ref, 400);
        DrawState state = blend;
        state.texture = tex->Mem();
        const std::vector<Vertex> quad = Rect(x0, y0, x0 + w, y0 + h, 0xFFFFFFFF, u0, v0, u1, v1);
        cpu.Draw(state, tex->Texels(), D3DPT_TRIANGLEFAN, 2, quad.data());
        refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
        const long at = FirstDifference(cpu.Pixels(), ref);
        ASSERT_EQ(at, -1) << "draw " << i << " x " << x0 << "+" << w << " y " << y0 << "+" << h << " u " << u0
                          << ".." << u1 << " v " << v0 << ".." << v1 << ": "
                          << (at >= 0 ? Describe(cpu.Pixels(), ref, at) : "");
    }
}

} // namespace

// Frames as the game draws them: a whole clear, then clears and draws. The
// second of two equal frames is held back (the target holds it already); a
// frame that differs anywhere (a vertex by its last bit, the texels' stamp,
// the blend, a clear, a call more or less, a read half-way) is drawn whole.
// Either way the frame is the reference's, and so is the one after it.
TEST(CpuRasterTest, AFrameThatRepeatsTheLastIsHeldBackAndOneThatDiffersIsDrawn)
{
    Texture spriteTex(64, 64), tileTex(32, 32);
    FillEveryByte(spriteTex, 64, 64);
    FillEveryByte(tileTex, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            tileTex.At(x, y) |= 0xFF000000u;
    spriteTex.Upload();
    tileTex.Upload();
    qzplat::CpuTexels sprite = spriteTex.Texels(), tile = tileTex.Texels();
    sprite.stamp = 11;
    tile.stamp = 12;

    struct Call {
        int kind; // 0: a clear, 1: a textured draw, 2: a gradient, 3: a read of the frame so far
        D3DCOLOR colour;
        D3DRECT rect; // empty: the whole target
        qzplat::CpuTexels texels;
        DrawState state;
        std::vector<Vertex> v;
        D3DPRIMITIVETYPE type;
    };
    const qzplat::CpuTexels none{nullptr, 0, 0};
    const DrawState alpha = Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    const DrawState add = Blend(D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD);
    DrawState modulated = alpha;
    modulated.colorArg2 = D3DTA_DIFFUSE;
    modulated.alphaOp = D3DTOP_MODULATE;
    modulated.alphaArg2 = D3DTA_DIFFUSE;
    const auto clear = [&](D3DCOLOR c, D3DRECT r = {0, 0, 0, 0}) {
        return Call{0, c, r, none, DrawState{}, {}, D3DPT_TRIANGLEFAN};
    };
    const auto draw = [](const qzplat::CpuTexels& t, const DrawState& s, std::vector<Vertex> v) {
        return Call{1, 0, {0, 0, 0, 0}, t, s, std::move(v), D3DPT_TRIANGLEFAN};
    };
    std::vector<Vertex> gradient = {{100, 300, 0, 1, 0x00FF0000, 0, 0},
                                    {400, 300, 0, 1, 0x00FF0000, 0, 0},
                                    {400, 320, 0, 1, 0xFFFF0000, 0, 0},
                                    {100, 300, 0, 1, 0x00FF0000, 0, 0},
                                    {400, 320, 0, 1, 0xFFFF0000, 0, 0},
                                    {100, 320, 0, 1, 0xFFFF0000, 0, 0}};
    std::vector<Call> base;
    base.push_back(clear(0xFF204060));
    for (int i = 0; i < 4; ++i)
        base.push_back(draw(tile, alpha, Rect(i * 32 - 0.5f, -0.5f, i * 32 + 31.5f, 31.5f, 0xFFFFFFFF)));
    base.push_back(Call{2, 0, {0, 0, 0, 0}, none, alpha, gradient, D3DPT_TRIANGLELIST});
    base.push_back(clear(0xFF00FF00, {200, 100, 260, 140}));
    base.push_back(draw(sprite, modulated, Rect(210.25f, 90, 338.25f, 218, 0x80FFC040)));
    base.push_back(draw(sprite, add, Rect(20, 200, 84, 264, 0xFFFFFFFF)));

    struct Case {
        const char* name;
        std::vector<Call> frame;
        bool repeats;
        bool thenRepeats; // the first frame again, after this one
    };
    std::vector<Case> cases;
    cases.push_back({"the same frame", base, true, true});
    {
        Case c{"a vertex off by its last bit", base, false, false};
        c.frame[7].v[2].x = std::nextafter(c.frame[7].v[2].x, 1000.0f);
        cases.push_back(c);
    }
    {
        Case c{"the texels stamped anew", base, false, false};
        c.frame[2].texels.stamp = 13;
        cases.push_back(c);
    }
    {
        Case c{"texels of no stamp", base, false, false};
        c.frame[7].texels.stamp = 0;
        cases.push_back(c);
    }
    {
        Case c{"another blend", base, false, false};
        c.frame[8].state.blendOp = D3DBLENDOP_REVSUBTRACT;
        cases.push_back(c);
    }
    {
        Case c{"another gradient colour", base, false, false};
        c.frame[5].v[5].diffuse = 0xFEFF0000;
        cases.push_back(c);
    }
    {
        Case c{"another clear colour", base, false, false};
        c.frame[0].colour = 0xFF204061;
        cases.push_back(c);
    }
    {
        Case c{"another cleared rectangle", base, false, false};
        c.frame[6].rect.x2 = 261;
        cases.push_back(c);
    }
    {
        Case c{"a draw more", base, false, false};
        c.frame.push_back(draw(tile, alpha, Rect(300, 300, 332, 332, 0xFFFFFFFF)));
        cases.push_back(c);
    }
    {
        Case c{"the last draw left out", base, false, false};
        c.frame.pop_back();
        cases.push_back(c);
    }
    {
        Case c{"the frame read half-way", base, false, true}; // (a read is no call of the frame)
        c.frame.insert(c.frame.begin() + 4, Call{3, 0, {0, 0, 0, 0}, none, DrawState{}, {}, D3DPT_TRIANGLEFAN});
        cases.push_back(c);
    }

    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    // Draws a frame on both; whether the CPU path found it a repeat.
    const auto run = [&](const std::vector<Call>& frame, const std::string& name) {
        const unsigned long repeated = cpu.RepeatedFrames();
        for (const Call& c : frame) {
            if (c.kind == 0) {
                const bool whole = c.rect.x2 == 0;
                cpu.Clear(whole ? 0 : 1, whole ? nullptr : &c.rect, c.colour);
                for (LONG y = whole ? 0 : c.rect.y1; y < (whole ? H : c.rect.y2); ++y)
                    for (LONG x = whole ? 0 : c.rect.x1; x < (whole ? W : c.rect.x2); ++x)
                        ref[static_cast<size_t>(y) * W + x] = c.colour;
            } else if (c.kind == 3) {
                const long at = FirstDifference(cpu.Frame(), ref);
                EXPECT_EQ(at, -1) << name << ", half-way: " << (at >= 0 ? Describe(cpu.Frame(), ref, at) : "");
            } else {
                DrawState s = c.state;
                s.texture = c.texels.argb == sprite.argb ? spriteTex.Mem()
                            : c.texels.argb == tile.argb ? tileTex.Mem()
                                                         : nullptr;
                const UINT count = c.type == D3DPT_TRIANGLELIST ? static_cast<UINT>(c.v.size() / 3) : 2;
                cpu.Draw(s, c.texels, c.type, count, c.v.data());
                refraster::RasterDraw({ref.data(), W, H}, s, c.type, count, c.v.data());
            }
        }
        const long at = FirstDifference(cpu.Frame(), ref);
        EXPECT_EQ(at, -1) << name << ": " << (at >= 0 ? Describe(cpu.Frame(), ref, at) : "");
        return cpu.RepeatedFrames() - repeated == 1;
    };
    uint32_t seed = 900;
    for (const Case& c : cases) {
        Fill(cpu, ref, ++seed);
        EXPECT_FALSE(run(base, std::string(c.name) + ", first frame"));
        EXPECT_TRUE(run(base, std::string(c.name) + ", the same again"));
        EXPECT_EQ(run(c.frame, c.name), c.repeats) << c.name;
        // The frame after one that differed is drawn whole: only the one
        // right before it counts.
        EXPECT_EQ(run(base, std::string(c.name) + ", then the first again"), c.thenRepeats) << c.name;
    }
    // Words written by hand: the next frame is drawn, though its calls repeat.
    run(base, "before the words written by hand");
    run(base, "before the words written by hand, again");
    cpu.Pixels()[5 * W + 5] = 0x12345678;
    EXPECT_FALSE(run(base, "after the words written by hand"));
}

// A texture's CPU words as draws get them: a change gives new words and a new
// stamp while a waiting draw holds the old ones, unchanged, even past the
// texture's release; no change, the same stamp.
TEST(CpuRasterTest, TexelsAWaitingDrawHoldsStayAsTheyWere)
{
    auto* texture = new qzplat::CpuTexture(nullptr, 4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    const auto paint = [&](uint32_t colour) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = colour;
        texture->UnlockRect(0);
    };
    paint(0xFF112233);
    qzplat::CpuTexels held = qzplat::CpuTexture::TexelsOf(texture);
    EXPECT_NE(held.stamp, 0u);
    EXPECT_EQ(qzplat::CpuTexture::TexelsOf(texture).stamp, held.stamp);
    paint(0x80445566);
    const qzplat::CpuTexels changed = qzplat::CpuTexture::TexelsOf(texture);
    EXPECT_NE(changed.stamp, held.stamp);
    EXPECT_NE(changed.stamp, 0u);
    EXPECT_EQ(changed.argb[15], 0x80445566u);
    EXPECT_FALSE(changed.opaque);
    EXPECT_EQ(held.argb[15], 0xFF112233u);
    EXPECT_TRUE(held.opaque);
    texture->Release();
    EXPECT_EQ(held.argb[0], 0xFF112233u);
    EXPECT_EQ(qzplat::CpuTexture::TexelsOf(nullptr).argb, nullptr);
}

// A picture drawn in one colour frame after frame (a tinted glow) takes its
// shaded texels from a cache from its second frame on; another colour or
// other texels are shaded anew, a draw of a small part of its texture never
// from the cache. Every frame is the reference's.
TEST(CpuRasterTest, PicturesShadedAlikeFrameAfterFrameMatchTheReference)
{
    Texture first(64, 64), second(64, 64);
    FillEveryByte(first, 64, 64);
    FillEveryByte(second, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            first.At(x, y) = (x + y) % 3 == 0 ? 0xFF000000u : first.At(x, y);
            second.At(x, y) |= 0xFF000000u; // opaque throughout
        }
    first.Upload();
    second.Upload();
    qzplat::CpuTexels firstTexels = first.Texels(), secondTexels = second.Texels();
    firstTexels.stamp = 21;
    secondTexels.stamp = 22;
    struct Frame {
        const char* name;
        bool second;   // the opaque texture
        DWORD diffuse;
        int blend;     // 0 alpha, 1 add, 2 none
        float size;    // of the drawn square, in pixels (64: the whole texture)
        bool cached;   // the draw took the cached shading
    };
    const Frame frames[] = {
        {"first sight", false, 0xFF909090, 1, 64, false},
        {"second frame", false, 0xFF909090, 1, 64, true},
        {"third frame", false, 0xFF909090, 1, 64, true},
        {"alpha blended", false, 0xFF909090, 0, 64, true},
        {"another colour", false, 0xC0FF8040, 0, 64, false},
        {"another colour again", false, 0xC0FF8040, 0, 64, true},
        {"another colour, not blended", false, 0xC0FF8040, 2, 64, true},
        {"other texels", true, 0xC0FF8040, 0, 64, false},
        {"other texels again", true, 0xC0FF8040, 0, 64, true},
        {"opaque after shading", true, 0xFFFF8040, 0, 64, false},
        {"opaque after shading again", true, 0xFFFF8040, 0, 64, true},
        {"a corner of the texture", true, 0xFFFF8040, 0, 40, false},
        {"the first texels in their first colour (one shading a texture is kept)", false, 0xFF909090, 1, 64, false},
        {"the first texels in their first colour again", false, 0xFF909090, 1, 64, true},
    };
    qzplat::CpuRaster cpu;
    std::vector<uint32_t> ref(static_cast<size_t>(W) * H);
    uint32_t seed = 1200;
    for (const Frame& f : frames) {
        Fill(cpu, ref, ++seed);
        cpu.Clear(0, nullptr, 0xFF203040);
        std::fill(ref.begin(), ref.end(), 0xFF203040u);
        DrawState state = f.blend == 1 ? Blend(D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD)
                                       : Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
        state.blend = f.blend != 2;
        state.colorArg2 = D3DTA_DIFFUSE;
        state.alphaOp = D3DTOP_MODULATE;
        state.alphaArg2 = D3DTA_DIFFUSE;
        state.texture = f.second ? second.Mem() : first.Mem();
        const unsigned long cached = cpu.CachedShadingDraws();
        // Placed as the game places tiles, and shifted by a whole pixel.
        const float to = f.size / 64;
        const std::vector<Vertex> quad = Rect(99.5f, 49.5f, 99.5f + f.size, 49.5f + f.size, f.diffuse, 0, 0, to, to);
        cpu.Draw(state, f.second ? secondTexels : firstTexels, D3DPT_TRIANGLEFAN, 2, quad.data());
        refraster::RasterDraw({ref.data(), W, H}, state, D3DPT_TRIANGLEFAN, 2, quad.data());
        const long at = FirstDifference(cpu.Frame(), ref);
        EXPECT_EQ(at, -1) << f.name << ": " << (at >= 0 ? Describe(cpu.Frame(), ref, at) : "");
        EXPECT_EQ(cpu.CachedShadingDraws() - cached, f.cached ? 1u : 0u) << f.name;
    }
}
