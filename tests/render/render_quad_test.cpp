// The quad primitives, the image pool's draws and the bitmap fonts on the fake
// device: geometry, the state each draw is made with, and the pixels Direct3D's
// rules give.
#include "render_fixture.h"

#include <cmath>

#include "gfx/bitmap_font.h"
#include "render/image_pool.h"
#include "render/quad.h"

namespace {

constexpr uint32_t kClear = 0xFF000000;

uint32_t Rgb(uint32_t c) { return c & 0xFFFFFF; }

} // namespace

TEST_F(RenderTest, QuadWithoutSourceRectangleDrawsTheWholeTexture)
{
    IDirect3DTexture8* t = MakeTexture(16, 8, D3DFMT_A8R8G8B8, TexelId);
    DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, BlendAlpha);
    ASSERT_EQ(device_->Draws().size(), 1u);
    const fake::DrawRecord& d = device_->Draws()[0];
    EXPECT_EQ(d.type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(d.primitives, 2u);
    EXPECT_EQ(d.stride, 28u);
    EXPECT_EQ(d.vertexShader, 0x144u);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.vertices[i].u, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(d.vertices[i].v, uv[i][1]) << i;
        EXPECT_FLOAT_EQ(d.vertices[i].rhw, 1.0f);
    }
    EXPECT_FLOAT_EQ(d.vertices[2].x, 15.5f);
    EXPECT_FLOAT_EQ(d.vertices[2].y, 7.5f);
}

TEST_F(RenderTest, QuadAtScaleOneCoversExactlyItsPixels)
{
    const UINT w = 7, h = 5;
    IDirect3DTexture8* t = MakeTexture(w, h, D3DFMT_A8R8G8B8, TexelId);
    DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 3.5f, 2.5f, 10, 20, 0, 0xFFFFFFFF, BlendAlpha);
    for (UINT j = 0; j < h; ++j)
        for (UINT i = 0; i < w; ++i)
            ASSERT_EQ(Pixel(10 + i, 20 + j), TexelId(i, j)) << i << "," << j;
    // Nothing spills over any edge.
    for (UINT j = 0; j < h; ++j) {
        EXPECT_EQ(Pixel(9, 20 + j), kClear);
        EXPECT_EQ(Pixel(10 + w, 20 + j), kClear);
    }
    for (UINT i = 0; i < w; ++i) {
        EXPECT_EQ(Pixel(10 + i, 19), kClear);
        EXPECT_EQ(Pixel(10 + i, 20 + h), kClear);
    }
}

TEST_F(RenderTest, NegativeScaleMirrorsWhateverThePivot)
{
    const UINT w = 6, h = 3;
    const float pivots[][2] = {{0, 0}, {3, 1.5f}, {6, 3}};
    for (const auto& pivot : pivots) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1, 0);
        IDirect3DTexture8* t = MakeTexture(w, h, D3DFMT_A8R8G8B8, TexelId);
        DrawQuad(dev_, t, nullptr, -1, 1, 1, 0, 0, 0, pivot[0], pivot[1], 100, 40, 0, 0xFFFFFFFF, BlendAlpha);
        for (UINT j = 0; j < h; ++j) {
            for (UINT i = 0; i < w; ++i)
                ASSERT_EQ(Pixel(100 - 1 - i, 40 + j), TexelId(i, j)) << "pivot " << pivot[0] << " texel " << i;
            EXPECT_EQ(Pixel(100, 40 + j), kClear);
            EXPECT_EQ(Pixel(100 - w - 1, 40 + j), kClear);
        }
    }
}

TEST_F(RenderTest, QuarterTurnAboutTheCentreMovesTheTopEdgeToTheRight)
{
    // Top row red, everything else blue.
    IDirect3DTexture8* t = MakeTexture(64, 64, D3DFMT_A8R8G8B8, [](UINT, UINT y) {
        return y == 0 ? 0xFFFF0000u : 0xFF0000FFu;
    });
    DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, static_cast<float>(M_PI / 2), 32, 32, 100, 100, 0, 0xFFFFFFFF, BlendAlpha);
    const fake::DrawRecord& d = device_->Draws().back();
    EXPECT_NEAR(d.vertices[0].x, 163.5f, 1e-3);
    EXPECT_NEAR(d.vertices[0].y, 99.5f, 1e-3);
    float cx = 0, cy = 0;
    for (const auto& v : d.vertices) {
        cx += v.x / 4;
        cy += v.y / 4;
    }
    EXPECT_NEAR(cx + 0.5f, 132.0f, 1e-3);
    EXPECT_NEAR(cy + 0.5f, 132.0f, 1e-3);
    for (int y = 100; y < 164; ++y) {
        ASSERT_EQ(Pixel(163, y), 0xFFFF0000u) << y;
        ASSERT_EQ(Pixel(162, y), 0xFF0000FFu) << y;
        ASSERT_EQ(Pixel(100, y), 0xFF0000FFu) << y;
    }
    EXPECT_EQ(Pixel(164, 130), kClear);
}

TEST_F(RenderTest, TileGridAtHalfScaleIsSeamless)
{
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    IDirect3DTexture8* tiles[4];
    for (int i = 0; i < 4; ++i)
        tiles[i] = MakeTexture(64, 64, D3DFMT_A8R8G8B8, [&](UINT, UINT) { return colours[i]; });
    DrawTileGrid(dev_, tiles, 2, 2, 0, 0, 0, 0.5f, 0.5f, 1, 0xFFFFFFFF, BlendAlpha);
    ASSERT_EQ(device_->Draws().size(), 4u);
    // Neighbouring tiles share their edges exactly.
    EXPECT_EQ(device_->Draws()[0].vertices[1].x, device_->Draws()[1].vertices[0].x);
    EXPECT_EQ(device_->Draws()[0].vertices[3].y, device_->Draws()[2].vertices[0].y);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixel(x, y), colours[(y / 32) * 2 + x / 32]) << x << "," << y;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(Pixel(64, i), kClear);
        EXPECT_EQ(Pixel(i, 64), kClear);
    }
}

TEST_F(RenderTest, ReversedFillRectangleFillsTheSamePixels)
{
    FillScreenRect(20, 10, 50, 30, 0xFF336699, BlendAlpha);
    const std::vector<uint32_t> forward = device_->BackBuffer();
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1, 0);
    FillScreenRect(50, 30, 20, 10, 0xFF336699, BlendAlpha);
    EXPECT_EQ(device_->BackBuffer(), forward);
    // Corners as passed, no half-pixel shift: pixels 20..49 x 10..29.
    EXPECT_EQ(Pixel(20, 10), 0xFF336699u);
    EXPECT_EQ(Pixel(49, 29), 0xFF336699u);
    EXPECT_EQ(Pixel(50, 29), kClear);
    EXPECT_EQ(Pixel(49, 30), kClear);
    EXPECT_EQ(Pixel(19, 10), kClear);
}

TEST_F(RenderTest, ColourQuadUsesVertexColoursAndNoTexture)
{
    FillScreenGradient(0, 0, 640, 32, 0x00000000, 0x00000000, 0xFF00FF00, 0xFF00FF00, BlendAlpha);
    const fake::DrawRecord& d = device_->Draws().back();
    EXPECT_EQ(d.texture, nullptr);
    EXPECT_EQ(d.stageStates[D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(d.stageStates[D3DTSS_ALPHAARG1], static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
    // Transparent at the top, green growing downward.
    EXPECT_EQ(Pixel(10, 0), kClear);
    const uint32_t g16 = (Pixel(10, 16) >> 8) & 0xFF, g31 = (Pixel(10, 31) >> 8) & 0xFF;
    EXPECT_NEAR(g16, 64, 2); // half the green at half the alpha
    EXPECT_GT(g31, 230u);
    EXPECT_EQ(Pixel(10, 32), kClear);
}

// Each blend mode's states and what it leaves on screen over grey.
TEST_F(RenderTest, BlendModesSetTheirStatesAndBlendAsTheTableSays)
{
    struct Case {
        int mode;
        DWORD enable, op, src, dest;
        uint32_t expected; // src 0x80FF4020 over dst 0xFF808080
    };
    const Case cases[] = {
        {BlendAlpha, TRUE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xC06050},
        {BlendAdd, TRUE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC0A0},
        {BlendSubtract, TRUE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0x004060},
        {BlendAlphaSubtract, TRUE, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x002030},
        {BlendOpaque, FALSE, 0, 0, 0, 0xFF4020},
    };
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1, 0);
        IDirect3DTexture8* t = MakeTexture(4, 4, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0x80FF4020u; });
        DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 8, 8, 0, 0xFFFFFFFF, c.mode);
        const fake::DrawRecord& d = device_->Draws().back();
        EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], c.enable) << c.mode;
        if (c.enable) {
            EXPECT_EQ(d.renderStates[D3DRS_BLENDOP], c.op) << c.mode;
            EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], c.src) << c.mode;
            EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], c.dest) << c.mode;
        }
        const uint32_t got = Rgb(Pixel(9, 9));
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
                << "mode " << c.mode << " got " << std::hex << got;
        // The operation goes back to ADD after every textured draw.
        EXPECT_EQ(device_->RenderState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    }
}

TEST_F(RenderTest, UnknownBlendModeKeepsThePreviousBlendState)
{
    IDirect3DTexture8* t = MakeTexture(4, 4, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0x80204060u; });
    for (int previous : {BlendAlpha, BlendAdd, BlendSubtract}) {
        DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, previous);
        const fake::DrawRecord before = device_->Draws().back();
        DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, 7);
        const fake::DrawRecord& after = device_->Draws().back();
        EXPECT_EQ(after.renderStates[D3DRS_SRCBLEND], before.renderStates[D3DRS_SRCBLEND]) << previous;
        EXPECT_EQ(after.renderStates[D3DRS_DESTBLEND], before.renderStates[D3DRS_DESTBLEND]) << previous;
        EXPECT_EQ(after.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
        // Left at ADD by the draw before, not at the earlier REVSUBTRACT.
        EXPECT_EQ(after.renderStates[D3DRS_BLENDOP], static_cast<DWORD>(D3DBLENDOP_ADD));
    }
}

TEST_F(RenderTest, TexturedDrawSetsEveryStateItDependsOn)
{
    IDirect3DTexture8* t = MakeTexture(4, 4, D3DFMT_A8R8G8B8, TexelId);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
    DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80FFFFFF, BlendAlpha);
    const fake::DrawRecord& d = device_->Draws().back();
    EXPECT_EQ(d.texture, t);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(d.renderStates[D3DRS_ZENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(d.stageStates[D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(d.stageStates[D3DTSS_ALPHAARG1], static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(d.stageStates[D3DTSS_ALPHAARG2], static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(d.stageStates[D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(d.stageStates[D3DTSS_MINFILTER], static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(d.stageStates[D3DTSS_MIPFILTER], static_cast<DWORD>(D3DTEXF_NONE));
    EXPECT_EQ(d.stageStates[D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE)); // left at the default
    EXPECT_EQ(d.vertices[0].diffuse, 0x80FFFFFFu);
}

TEST_F(RenderTest, PoolCellDrawsAddressTheCellsTexels)
{
    std::vector<uint32_t> picture(256 * 128);
    for (UINT y = 0; y < 128; ++y)
        for (UINT x = 0; x < 256; ++x)
            picture[y * 256 + x] = TexelId(x, y);
    ASSERT_TRUE(WritePng("image/sheet.png", 256, 128, picture));
    ASSERT_EQ(LoadPoolImage(5, "image\\sheet.png", 1), 0);
    DrawImageCell(5, 100, 50, 64, 64, 2, 1, 0xFFFFFFFF, BlendAlpha);
    EXPECT_EQ(Pixel(100, 50), TexelId(128, 64));
    EXPECT_EQ(Pixel(163, 113), TexelId(191, 127));
    EXPECT_EQ(Pixel(99, 50), kClear);
    EXPECT_EQ(Pixel(164, 113), kClear);

    // Mirrored about its own centre, which stays at (300, 300).
    DrawImageCellCentred(5, 300, 300, 64, 64, 2, 1, -1, 1, 0, 0, 0, 0xFFFFFFFF, BlendAlpha);
    EXPECT_EQ(Pixel(331, 268), TexelId(128, 64));
    EXPECT_EQ(Pixel(268, 268), TexelId(191, 64));
    EXPECT_EQ(Pixel(332, 268), kClear);
}

TEST_F(RenderTest, EmptySlotsAndMissingTilesDrawNothing)
{
    DrawImageCell(17, 0, 0, 16, 16, 0, 0, 0xFFFFFFFF, BlendAlpha);
    DrawImageRect(17, 0, 0, 0, 0, 16, 16, 1, 1, 0, 0, 0, 0xFFFFFFFF, BlendAlpha);
    DrawTileGrid(dev_, nullptr, 2, 2, 0, 0, 0, 1, 1, 1, 0xFFFFFFFF, BlendAlpha);
    IDirect3DTexture8* none[1] = {nullptr};
    DrawTileGrid(dev_, none, 1, 1, 0, 0, 0, 1, 1, 1, 0xFFFFFFFF, BlendAlpha);
    EXPECT_TRUE(device_->Draws().empty());
}

TEST_F(RenderTest, BitmapFontDrawsOneCellPerCharacter)
{
    // Font 2: codes 32..63 in 12 x 24 cells, 8 per row, on a 96 x 96 sheet.
    ASSERT_TRUE(WritePng("image/font.png", 96, 96, std::vector<uint32_t>(96 * 96, 0xFFFFFFFF)));
    ASSERT_EQ(LoadPoolImage(30, "image\\font.png", 1), 0);
    BitmapFontDefine(2, 30, 32, 63, 12, 24, 8);
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> cells; // column, row
    };
    const Case cases[] = {
        {"00001234", {{0, 2}, {0, 2}, {0, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"89", {{0, 3}, {1, 3}}},
        {"a", {{0, 0}}}, // beyond the font: the glyph of its first code
        {"", {}},
    };
    for (const Case& c : cases) {
        device_->ClearDraws();
        BitmapFontDraw(2, 40, 60, 0xFFFFFFFF, c.text);
        ASSERT_EQ(device_->Draws().size(), c.cells.size()) << c.text;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const fake::DrawVertex& v = device_->Draws()[i].vertices[0];
            EXPECT_FLOAT_EQ(v.u, c.cells[i].first * 12 / 96.0f) << c.text << " " << i;
            EXPECT_FLOAT_EQ(v.v, c.cells[i].second * 24 / 96.0f) << c.text << " " << i;
            EXPECT_FLOAT_EQ(v.x, 40 + 12.0f * i - 0.5f) << c.text << " " << i;
            EXPECT_FLOAT_EQ(v.y, 59.5f);
            EXPECT_FLOAT_EQ(device_->Draws()[i].vertices[2].u, (c.cells[i].first + 1) * 12 / 96.0f);
        }
    }
    device_->ClearDraws();
    BitmapFontDraw(3, 0, 0, 0xFFFFFFFF, "123"); // never defined
    BitmapFontDraw(9, 0, 0, 0xFFFFFFFF, "123"); // no such font
    EXPECT_TRUE(device_->Draws().empty());
}
