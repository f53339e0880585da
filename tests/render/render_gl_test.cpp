// The GL renderer of platform/sdl under a real window: a test scene drawn
// through the game's primitives, read back and held against Direct3D's rules
// (the reference rasteriser) and against known pixel values. CTest runs it
// twice: on the GL path (QUILZOLD_RENDERER=gl) and on the CPU path
// (QUILZOLD_RENDERER=cpu), which follows the reference's rules and must match
// it exactly everywhere, alpha included.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8.h"
#include "d3dx8.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "sdl_d3d.h"

namespace {

uint32_t Pattern(UINT x, UINT y) { return 0xFF000000u | ((x * 37u) & 0xFF) << 16 | ((y * 53u) & 0xFF) << 8 | ((x + y) & 0xFF); }

struct Rect {
    int x0, y0, x1, y1; // right and bottom exclusive
};

class GlRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "QzRenderTest";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "QzRenderTest", "render test", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window_;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
        sdl_ = static_cast<sdlplat::SdlDevice*>(dev_);
        SetFillDevice(dev_);
        // The path the run asked for is the one drawing.
        const char* renderer = std::getenv("QUILZOLD_RENDERER");
        if (renderer != nullptr && std::strcmp(renderer, "cpu") == 0) {
            ASSERT_NE(sdl_->Cpu(), nullptr);
        }
        if (renderer != nullptr && std::strcmp(renderer, "gl") == 0) {
            ASSERT_EQ(sdl_->Cpu(), nullptr);
        }
    }

    static void TearDownTestSuite()
    {
        if (dev_ != nullptr)
            dev_->Release();
        if (d3d_ != nullptr)
            d3d_->Release();
        dev_ = nullptr;
        d3d_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(dev_, nullptr);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        sdl_->EnableReference(true);
    }

    void TearDown() override
    {
        sdl_->EnableReference(false);
        for (IDirect3DTexture8* t : textures_)
            t->Release();
        textures_.clear();
        dev_->SetTexture(0, nullptr);
    }

    IDirect3DTexture8* Texture(UINT w, UINT h, D3DFORMAT format, uint32_t (*texel)(UINT, UINT))
    {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(D3DXCreateTexture(dev_, w, h, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        IDirect3DSurface8* s = nullptr;
        IDirect3DSurface8* level = nullptr;
        dev_->CreateImageSurface(w, h, D3DFMT_A8R8G8B8, &s);
        D3DLOCKED_RECT lr;
        s->LockRect(&lr, nullptr, 0);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                const uint32_t c = texel(x, y);
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
            }
        s->UnlockRect();
        t->GetSurfaceLevel(0, &level);
        D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, s, nullptr, nullptr, D3DX_FILTER_POINT, 0);
        level->Release();
        s->Release();
        textures_.push_back(t);
        return t;
    }

    std::vector<DWORD> Read()
    {
        std::vector<DWORD> px(640 * 480);
        sdl_->ReadBackBuffer(px.data());
        return px;
    }

    static bool OnCpu() { return sdl_->Cpu() != nullptr; }

    // On the CPU path every word of the frame is the reference's.
    void ExpectExactOnCpu(const std::vector<DWORD>& px)
    {
        if (!OnCpu())
            return;
        const std::vector<uint32_t>& ref = sdl_->Reference();
        int differing = 0;
        for (size_t i = 0; i < px.size(); ++i)
            if (px[i] != ref[i] && differing++ == 0)
                printf("first difference at (%zu, %zu): CPU %08X, reference %08X\n", i % 640, i / 640, px[i], ref[i]);
        EXPECT_EQ(differing, 0) << "pixels differ from the reference on the CPU path";
    }

    static int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

    // Largest difference of any colour channel between GL and the reference in r.
    int MaxDifference(const std::vector<DWORD>& gl, const Rect& r, int* differing)
    {
        const std::vector<uint32_t>& ref = sdl_->Reference();
        int worst = 0;
        *differing = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const uint32_t a = gl[y * 640 + x], b = ref[y * 640 + x];
                int d = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
                if (d > 0)
                    ++*differing;
                if (d > 1 && worst <= 1)
                    printf("first difference over 1 at (%d, %d): GL %06X, reference %06X\n", x, y, a & 0xFFFFFF,
                           b & 0xFFFFFF);
                worst = std::max(worst, d);
            }
        return worst;
    }

    static HWND window_;
    static IDirect3D8* d3d_;
    static IDirect3DDevice8* dev_;
    static sdlplat::SdlDevice* sdl_;
    std::vector<IDirect3DTexture8*> textures_;
};

HWND GlRenderTest::window_ = nullptr;
IDirect3D8* GlRenderTest::d3d_ = nullptr;
IDirect3DDevice8* GlRenderTest::dev_ = nullptr;
sdlplat::SdlDevice* GlRenderTest::sdl_ = nullptr;

} // namespace

TEST_F(GlRenderTest, SinglePixelsLandWhereDirect3DPutsThem)
{
    FillScreenRect(0, 0, 1, 1, 0xFFFF0000, BlendAlpha);
    FillScreenRect(639, 479, 640, 480, 0xFF00FF00, BlendAlpha);
    IDirect3DTexture8* dot = Texture(1, 1, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0xFF0000FFu; });
    DrawQuad(dev_, dot, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 5, 7, 0, 0xFFFFFFFF, BlendAlpha);
    const std::vector<DWORD> px = Read();
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(px[640] & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(px[479 * 640 + 639] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(px[7 * 640 + 5] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(px[7 * 640 + 6] & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(px[8 * 640 + 5] & 0xFFFFFF, 0x203040u);
    ExpectExactOnCpu(px);
}

TEST_F(GlRenderTest, TestSceneMatchesTheReferenceRasteriser)
{
    // A large picture whole and at half size, in 32 bits and in A4R4G4B4 tiles.
    IDirect3DSurface8* picture = nullptr;
    ASSERT_EQ(dev_->CreateImageSurface(200, 150, D3DFMT_A8R8G8B8, &picture), D3D_OK);
    D3DLOCKED_RECT lr;
    picture->LockRect(&lr, nullptr, 0);
    for (UINT y = 0; y < 150; ++y)
        for (UINT x = 0; x < 200; ++x) {
            const uint32_t c = Pattern(x, y);
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
    picture->UnlockRect();
    LargeImage whole, sixteen;
    whole.CreateTiles(dev_, 200, 150, D3DFMT_A8R8G8B8);
    whole.CopyTiles(picture);
    sixteen.CreateTiles(dev_, 200, 150, D3DFMT_A4R4G4B4);
    sixteen.CopyTiles(picture);
    picture->Release();
    whole.DrawPicture(dev_, 0, 0);
    whole.DrawPictureTransformed(dev_, 220, 0, 0.5f, 0.5f, 0xFFFFFFFF, BlendAlpha);
    sixteen.DrawPicture(dev_, 0, 200);

    // Sprites at whole pixels, mirrored, turned, tinted, added and subtracted.
    IDirect3DTexture8* sprite = Texture(32, 32, D3DFMT_A8R8G8B8, [](UINT x, UINT y) {
        return ((x / 4 + y / 4) % 2 ? 0xFFE08020u : 0xFF2080E0u) ^ (x << 3);
    });
    IDirect3DTexture8* glow = Texture(16, 16, D3DFMT_A4R4G4B4, [](UINT x, UINT y) {
        return static_cast<uint32_t>(0x8000u | (x << 8) | (y << 4) | 0xF);
    });
    DrawQuad(dev_, sprite, nullptr, 1, 1, 1, 0, 0, 0, 16, 16, 400, 20, 0, 0xFFFFFFFF, BlendAlpha);
    DrawQuad(dev_, sprite, nullptr, 1, 1, 1, 0, 0, 0, 16, 16, 440, 20, 0, 0xFFFFFFFF, BlendAlpha);
    DrawQuad(dev_, sprite, nullptr, -1, 1, 1, 0, 0, 0, 16, 16, 520, 20, 0, 0xFFFFFFFF, BlendAlpha);
    DrawQuad(dev_, sprite, nullptr, 1, 1, 1, 0, 0, static_cast<float>(M_PI / 2), 16, 16, 560, 20, 0, 0xFFFFFFFF,
             BlendAlpha);
    DrawQuad(dev_, sprite, nullptr, 1, 1, 1, 0, 0, 0, 16, 16, 480, 100, 0, 0x80FF8040, BlendAlpha);
    DrawQuad(dev_, glow, nullptr, 2, 2, 1, 0, 0, 0, 8, 8, 540, 100, 0, 0xFFFFFFFF, BlendAdd);
    DrawQuad(dev_, glow, nullptr, 1, 1, 1, 0, 0, 0, 8, 8, 400, 200, 0, 0xFFFFFFFF, BlendSubtract);
    DrawQuad(dev_, glow, nullptr, 1, 1, 1, 0, 0, 0, 8, 8, 440, 200, 0, 0xFFFFFFFF, 3);
    // An additive overlay over the picture and a gradient bar at the bottom.
    FillScreenRect(50, 50, 150, 120, 0xFF302010, BlendAdd);
    FillScreenGradient(0, 448, 640, 480, 0x00FFFF50, 0x00FFFF50, 0xC0FFFF50, 0xC0FFFF50, BlendAlpha);
    FillScreenRect(0, 448, 640, 480, 0x80FFFF50, BlendAlpha);

    const std::vector<DWORD> gl = Read();
    int differing = 0;
    // Pixel-exact: pictures and sprites at scale 1, mirrored or turned by a quarter.
    const Rect exact[] = {{150, 0, 200, 50},  {0, 200, 200, 350}, {400, 20, 432, 52},
                          {440, 20, 472, 52}, {488, 20, 520, 52}, {560, 20, 592, 52}};
    for (const Rect& r : exact)
        EXPECT_EQ(MaxDifference(gl, r, &differing), 0) << r.x0 << "," << r.y0 << ": " << differing << " pixels differ";
    // Everything else within 1 per channel (blending rounds its terms apart).
    EXPECT_LE(MaxDifference(gl, {0, 0, 640, 480}, &differing), 1) << differing << " pixels differ";

    // And the reference itself shows what the scene promises.
    EXPECT_EQ(gl[10 * 640 + 170] & 0xFFFFFF, Pattern(170, 10) & 0xFFFFFF);
    const uint32_t four = gl[(200 + 10) * 640 + 170], eight = Pattern(170, 10);
    for (int shift = 0; shift < 24; shift += 8) {
        EXPECT_EQ(Channel(four, shift) % 17, 0) << shift; // a 4-bit value, widened
        EXPECT_LE(std::abs(Channel(four, shift) - Channel(eight, shift)), 17) << shift;
    }
    EXPECT_EQ(gl[20 * 640 + 519] & 0xFFFFFF, 0x2080E0u); // mirrored: texel (0, 0) at the right end
    EXPECT_EQ(gl[20 * 640 + 591] & 0xFFFFFF, 0x2080E0u); // turned: the top row on the right side
    EXPECT_EQ(gl[30 * 640 + 591] & 0xFFFFFF, 0x2080B0u);
    EXPECT_GT(sdl_->D3dDrawCalls(), 0u);
    ExpectExactOnCpu(gl);
    if (OnCpu()) {
        // The scene goes through every route of the CPU path: rectangles,
        // turned triangles and the gradient.
        EXPECT_GT(sdl_->Cpu()->RectDraws(), 0u);
        EXPECT_GT(sdl_->Cpu()->TriangleDraws(), 0u);
        EXPECT_GT(sdl_->Cpu()->GradientDraws(), 0u);
    }
    whole.Release();
    sixteen.Release();
}

// At an arbitrary angle and scale a pixel centre can lie a hair from an edge or
// a texel boundary, where GL's fixed-point rasteriser and the reference may
// decide differently: only a few pixels of the outline may differ.
TEST_F(GlRenderTest, ArbitraryTurnDiffersOnlyInAFewEdgePixels)
{
    IDirect3DTexture8* sprite = Texture(32, 32, D3DFMT_A8R8G8B8, [](UINT x, UINT y) { return Pattern(x * 7, y * 5); });
    DrawQuad(dev_, sprite, nullptr, 1.5f, 1.5f, 1, 0, 0, 0.3f, 16, 16, 300, 200, 0, 0xFFFFFFFF, BlendAlpha);
    const std::vector<DWORD> gl = Read();
    const std::vector<uint32_t>& ref = sdl_->Reference();
    int over = 0, covered = 0;
    for (size_t i = 0; i < gl.size(); ++i) {
        if ((ref[i] & 0xFFFFFF) != 0x203040)
            ++covered;
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(Channel(gl[i], shift) - Channel(ref[i], shift)));
        over += d > 1;
    }
    EXPECT_GT(covered, 2000);
    EXPECT_LT(over, covered / 50) << over << " of " << covered << " pixels differ";
    ExpectExactOnCpu(gl);
}

// Triangles whose edges run through pixel centres, not as unrotated
// rectangles: a fan of six round a centre (edges of slope 2 and 1/2 shared
// between neighbours) and a rectangle as a strip (its diagonal shared). Added
// at a quarter intensity, a centre on a shared edge taken twice or by neither
// triangle shows; the outer edges follow the top-left rule.
TEST_F(GlRenderTest, EdgesThroughPixelCentresBelongToOneTriangle)
{
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev_->SetTexture(0, nullptr);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev_->SetVertexShader(kScreenVertexFormat);
    auto vertex = [](float x, float y) { return ScreenVertex{x, y, 0, 1, 0x40404040, 0, 0}; };
    const ScreenVertex fan[] = {vertex(100, 100), vertex(80, 100), vertex(90, 80),   vertex(110, 80),
                                vertex(120, 100), vertex(110, 120), vertex(90, 120), vertex(80, 100)};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 6, fan, sizeof(ScreenVertex)), D3D_OK);
    const ScreenVertex strip[] = {vertex(200, 50), vertex(240, 50), vertex(200, 90), vertex(240, 90)};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(ScreenVertex)), D3D_OK);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const std::vector<DWORD> px = Read();

    // Every pixel is the background or the background plus one quarter.
    int covered = 0, twice = 0;
    for (DWORD c : px) {
        covered += (c & 0xFFFFFF) == 0x607080u;
        twice += (c & 0xFFFFFF) != 0x607080u && (c & 0xFFFFFF) != 0x203040u;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(covered, 1200 + 1600); // the fan's hexagon and the 40 x 40 rectangle
    EXPECT_EQ(px[100 * 640 + 100] & 0xFFFFFF, 0x607080u); // the fan's centre
    EXPECT_EQ(px[98 * 640 + 99] & 0xFFFFFF, 0x607080u);   // on a shared edge of slope 2
    EXPECT_EQ(px[80 * 640 + 90] & 0xFFFFFF, 0x607080u);   // top-left corner of the top edge
    EXPECT_EQ(px[80 * 640 + 110] & 0xFFFFFF, 0x203040u);  // its right end
    EXPECT_EQ(px[120 * 640 + 100] & 0xFFFFFF, 0x203040u); // the bottom edge
    EXPECT_EQ(px[50 * 640 + 200] & 0xFFFFFF, 0x607080u);
    EXPECT_EQ(px[70 * 640 + 220] & 0xFFFFFF, 0x607080u);  // on the strip's diagonal
    EXPECT_EQ(px[89 * 640 + 239] & 0xFFFFFF, 0x607080u);
    EXPECT_EQ(px[90 * 640 + 220] & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(px[70 * 640 + 240] & 0xFFFFFF, 0x203040u);
    int differing = 0;
    EXPECT_EQ(MaxDifference(px, {0, 0, 640, 480}, &differing), 0) << differing << " pixels differ";
    ExpectExactOnCpu(px);
}

// Colours that vary across a draw (the game's gradients, but also any other
// stage and blend set-up): four corner colours on a turned, textured or plain
// quad, through each texture-stage operation and blend kind. On the CPU path
// every word equals the reference's.
TEST_F(GlRenderTest, GradientsThroughEveryStageAndBlendMatchTheReference)
{
    IDirect3DTexture8* texture = Texture(16, 16, D3DFMT_A8R8G8B8, [](UINT x, UINT y) {
        return ((x * 16u + y) << 24) | (Pattern(x * 5, y * 3) & 0xFFFFFF);
    });
    struct Case {
        DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        bool blend;
        DWORD src, dest, op;
        bool textured;
        float angle;
    };
    const DWORD tex = D3DTA_TEXTURE, dif = D3DTA_DIFFUSE, cur = D3DTA_CURRENT;
    const Case cases[] = {
        {D3DTOP_MODULATE, tex, cur, D3DTOP_SELECTARG1, dif, cur, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, false, 0},
        {D3DTOP_MODULATE, tex, cur, D3DTOP_MODULATE, tex, dif, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, true, 0.4f},
        {D3DTOP_MODULATE2X, tex, dif, D3DTOP_SELECTARG2, tex, dif, true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, true, 1.1f},
        {D3DTOP_ADD, tex, dif, D3DTOP_SELECTARG1, tex, dif, true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, true, 0},
        {D3DTOP_SELECTARG2, tex, dif, D3DTOP_MODULATE4X, tex, dif, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_REVSUBTRACT, true, 2.0f},
        {D3DTOP_SELECTARG1, dif, tex, D3DTOP_ADD, dif, dif, false, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, false, 0.7f},
        {D3DTOP_DISABLE, tex, dif, D3DTOP_MODULATE, tex, dif, true, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, true, 0},
        {D3DTOP_MODULATE, tex, cur, D3DTOP_SELECTARG1, dif, cur, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, false, 2.6f},
    };
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetVertexShader(kScreenVertexFormat);
    int cell = 0;
    for (const Case& c : cases) {
        dev_->SetTexture(0, c.textured ? texture : nullptr);
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
        dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend ? TRUE : FALSE);
        dev_->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev_->SetRenderState(D3DRS_DESTBLEND, c.dest);
        dev_->SetRenderState(D3DRS_BLENDOP, c.op);
        // A 100 x 60 quad round the centre of its cell, turned by the angle.
        const float cx = 80.0f + 160.0f * static_cast<float>(cell % 4), cy = 120.0f + 240.0f * static_cast<float>(cell / 4);
        const float corner[4][2] = {{-50, -30}, {50, -30}, {50, 30}, {-50, 30}};
        const D3DCOLOR colours[4] = {0x80FF0000, 0xFF00FF00, 0x200000FF, 0xC0FFFFFF};
        ScreenVertex v[4];
        for (int i = 0; i < 4; ++i) {
            const float x = corner[i][0], y = corner[i][1];
            v[i] = {cx + x * std::cos(c.angle) - y * std::sin(c.angle), cy + x * std::sin(c.angle) + y * std::cos(c.angle),
                    0, 1, colours[i], (x + 50) / 25.0f, (y + 30) / 20.0f};
        }
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), D3D_OK);
        ++cell;
    }
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    const std::vector<DWORD> px = Read();
    // Something was drawn in every cell.
    for (int i = 0; i < cell; ++i) {
        int changed = 0;
        for (int y = 240 * (i / 4); y < 240 * (i / 4 + 1); ++y)
            for (int x = 160 * (i % 4); x < 160 * (i % 4 + 1); ++x)
                changed += (px[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF) != 0x203040u;
        EXPECT_GT(changed, 1000) << "cell " << i;
    }
    ExpectExactOnCpu(px);
    if (OnCpu()) {
        EXPECT_GT(sdl_->Cpu()->GradientDraws(), 0u);
    }
}

TEST_F(GlRenderTest, DrawsWithTheSameStateShareOneGlDraw)
{
    IDirect3DTexture8* sprite = Texture(8, 8, D3DFMT_A8R8G8B8, [](UINT x, UINT y) { return Pattern(x, y); });
    const unsigned long d3dBefore = sdl_->D3dDrawCalls(), glBefore = sdl_->GlDrawCalls();
    for (int i = 0; i < 50; ++i)
        DrawQuad(dev_, sprite, nullptr, 1, 1, 1, 0, 0, 0, 4, 4, static_cast<float>(i * 6), 300, 0, 0xFFFFFFFF,
                 BlendAlpha);
    // Changing the texture's content between draws keeps the earlier draws as they were.
    D3DLOCKED_RECT lr;
    sprite->LockRect(0, &lr, nullptr, 0);
    std::memset(lr.pBits, 0xFF, 8 * lr.Pitch);
    sprite->UnlockRect(0);
    DrawQuad(dev_, sprite, nullptr, 1, 1, 1, 0, 0, 0, 4, 4, 400, 400, 0, 0xFFFFFFFF, BlendAlpha);
    const std::vector<DWORD> gl = Read();
    EXPECT_EQ(sdl_->D3dDrawCalls() - d3dBefore, 51u);
    // The CPU path draws everything itself: GL only shows the frame.
    EXPECT_EQ(sdl_->GlDrawCalls() - glBefore, OnCpu() ? 0u : 2u);
    int differing = 0;
    EXPECT_EQ(MaxDifference(gl, {0, 0, 640, 480}, &differing), 0) << differing;
    EXPECT_EQ(gl[301 * 640 + 7] & 0xFFFFFF, Pattern(1, 1) & 0xFFFFFF);
    EXPECT_EQ(gl[400 * 640 + 400] & 0xFFFFFF, 0xFFFFFFu);
    ExpectExactOnCpu(gl);
}

// A busy frame in one go: many textures of one size and of others, tile grids
// at two scales, every blend mode the primitives set (and one they inherit),
// untextured fills between them, a texture changed after it was drawn and one
// released and replaced by a new texture of its size. The GL device batches
// across textures and hands the frame to GL late; every pixel must still be
// what drawing in order gives, and the tiles of a grid must share GL draws.
TEST_F(GlRenderTest, BusyFrameOfManyTexturesAndBlendModesMatchesTheReference)
{
    // Twelve tiles of 32x32, each its own pattern, every third opaque, as one 4x3 grid.
    std::vector<IDirect3DTexture8*> tiles;
    static int tileNumber;
    for (tileNumber = 0; tileNumber < 12; ++tileNumber)
        tiles.push_back(Texture(32, 32, D3DFMT_A8R8G8B8, [](UINT x, UINT y) {
            return (tileNumber % 3 == 0 ? 0xFF000000u : 0xC0000000u) | (Pattern(x + tileNumber * 32u, y) & 0xFFFFFF);
        }));
    IDirect3DTexture8* sprite = Texture(16, 16, D3DFMT_A8R8G8B8, [](UINT x, UINT y) {
        return (x + y) % 5 == 0 ? 0x00000000u : 0xFF000000u | (x * 16u) << 16 | (y * 16u) << 8 | 0x40u;
    });
    IDirect3DTexture8* glow = Texture(16, 16, D3DFMT_A4R4G4B4, [](UINT x, UINT y) {
        return 0x80000000u | (x * 17u) << 16 | (y * 17u) << 8 | 0xF0u;
    });
    IDirect3DTexture8* changed = Texture(32, 32, D3DFMT_A8R8G8B8, [](UINT x, UINT y) { return Pattern(y, x); });
    IDirect3DTexture8* replaced = Texture(32, 32, D3DFMT_X8R8G8B8, [](UINT x, UINT y) { return Pattern(x * 3, y); });

    // Every texture drawn once and the screen cleared again: what follows
    // draws textures the renderer already holds.
    for (IDirect3DTexture8* t : textures_)
        DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, BlendAlpha);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);

    const unsigned long d3dBefore = sdl_->D3dDrawCalls(), glBefore = sdl_->GlDrawCalls();
    DrawTileGrid(dev_, tiles.data(), 4, 3, 0, 0, 0, 1, 1, 1, 0xFFFFFFFF, BlendAlpha);
    std::vector<DWORD> scratch(640 * 480);
    sdl_->ReadBackBuffer(scratch.data());
    const unsigned long gridGlDraws = sdl_->GlDrawCalls() - glBefore;
    struct Step {
        int kind; // 0 sprite, 1 glow, 2 grid, 3 fill, 4 changed, 5 replaced
        float x, y, scale;
        D3DCOLOR colour;
        int blend;
    };
    const Step steps[] = {
        {2, 140, 0, 0.5f, 0xFFFFFFFF, BlendAlpha},   {0, 10, 10, 1, 0xFFFFFFFF, BlendAlpha},
        {1, 20, 12, 2, 0xFFFFFFFF, BlendAdd},        {0, 40, 30, 1, 0x80FF8040, BlendAlpha},
        {4, 200, 100, 1, 0xFFFFFFFF, BlendAlpha},    {3, 0, 100, 1, 0x60204080, BlendAlpha},
        {0, 60, 40, 1, 0xFFFFFFFF, BlendOpaque},     {1, 80, 40, 1, 0xFFFFFFFF, BlendSubtract},
        {5, 240, 100, 1, 0xFFFFFFFF, BlendAlpha},    {1, 100, 50, 1.5f, 0xC0FFFFFF, BlendAlphaSubtract},
        {0, 150, 60, -1, 0xFFFFFFFF, 7},             {2, 300, 200, 1, 0xFF80FF80, BlendAdd},
        {3, 280, 190, 1, 0xFF101010, BlendAdd},      {0, 310, 210, 1, 0xFFFFFFFF, BlendAlpha},
        {2, 300, 320, 1.5f, 0xFFFFFFFF, BlendOpaque}, {1, 350, 330, 1, 0x80FFFFFF, BlendAdd},
    };
    int step = 0;
    for (const Step& s : steps) {
        switch (s.kind) {
        case 0:
        case 1:
        case 4:
        case 5: {
            IDirect3DTexture8* t = s.kind == 0 ? sprite : s.kind == 1 ? glow : s.kind == 4 ? changed : replaced;
            DrawQuad(dev_, t, nullptr, s.scale, s.scale, 1, 0, 0, 0, 8, 8, s.x, s.y, 0, s.colour, s.blend);
            break;
        }
        case 2:
            DrawTileGrid(dev_, tiles.data(), 4, 3, s.x, s.y, 0, s.scale, s.scale, 1, s.colour, s.blend);
            break;
        default:
            FillScreenGradient(s.x, s.y, s.x + 180, s.y + 40, s.colour, s.colour, 0xFFFFFFFF & s.colour, 0x20FFFFFF,
                               s.blend);
        }
        if (s.kind == 4) {
            // Changed after it was drawn: the draw above keeps the old texels.
            D3DLOCKED_RECT lr;
            changed->LockRect(0, &lr, nullptr, 0);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const uint32_t grey = 0xFF909090u;
                    std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &grey, 4);
                }
            changed->UnlockRect(0);
            DrawQuad(dev_, changed, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 200, 140, 0, 0xFFFFFFFF, BlendAlpha);
        }
        if (s.kind == 5) {
            // Released after it was drawn, and a new texture of its size drawn
            // at once: the earlier draw keeps the old texels.
            dev_->SetTexture(0, nullptr);
            textures_.erase(std::find(textures_.begin(), textures_.end(), replaced));
            replaced->Release();
            replaced = Texture(32, 32, D3DFMT_A8R8G8B8, [](UINT x, UINT y) { return 0xFF00FF00u | (x * 8u) << 16 | y; });
            DrawQuad(dev_, replaced, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 240, 140, 0, 0xFFFFFFFF, BlendAlpha);
        }
        ++step;
    }
    const std::vector<DWORD> gl = Read();
    const unsigned long d3dDraws = sdl_->D3dDrawCalls() - d3dBefore, glDraws = sdl_->GlDrawCalls() - glBefore;

    int differing = 0;
    // Exact: opaque tiles at scale 1, a tinted sprite, the changed and the replaced texture.
    const Rect exact[] = {{0, 0, 10, 32}, {96, 0, 128, 20}, {200, 100, 232, 132}, {200, 140, 232, 172},
                          {240, 100, 272, 132}, {240, 140, 272, 172}};
    for (const Rect& r : exact)
        EXPECT_EQ(MaxDifference(gl, r, &differing), 0) << r.x0 << "," << r.y0 << ": " << differing << " pixels differ";
    EXPECT_LE(MaxDifference(gl, {0, 0, 640, 480}, &differing), 1) << differing << " pixels differ";
    EXPECT_EQ(gl[140 * 640 + 200] & 0xFFFFFF, 0x909090u);
    EXPECT_EQ(gl[100 * 640 + 200] & 0xFFFFFF, Pattern(0, 0) & 0xFFFFFF);
    EXPECT_EQ(gl[100 * 640 + 241] & 0xFFFFFF, Pattern(3, 0) & 0xFFFFFF);
    EXPECT_EQ(gl[141 * 640 + 241] & 0xFFFFFF, 0x08FF01u);

    // The twelve tiles of one grid share one GL draw; the whole frame needs
    // far fewer GL draws than the game made.
    EXPECT_EQ(gridGlDraws, OnCpu() ? 0u : 1u);
    EXPECT_GT(d3dDraws, 60u);
    EXPECT_LT(glDraws * 3, d3dDraws) << glDraws << " GL draws for " << d3dDraws;
    ExpectExactOnCpu(gl);
}
