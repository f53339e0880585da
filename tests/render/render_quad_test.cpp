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

// Drops the alpha byte so blend results are compared on colour alone: 0xFFC0A050 becomes 0xC0A050.
uint32_t Rgb(uint32_t c) { return c & 0xFFFFFF; }

} // namespace

// With a null source rectangle the texture coordinates run over the full 0..1 range. Stride 28 is
// x, y, z and rhw (16 bytes), the diffuse colour (4) and one u, v pair (8). 0x144 is D3DFVF_XYZRHW
// | D3DFVF_DIFFUSE | D3DFVF_TEX1. A two-triangle fan gives four vertices, in the order top-left,
// top-right, bottom-right, bottom-left.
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
    // Vertex 2 is the far corner of a 16 x 8 quad placed at the origin, less the half-pixel shift:
    // 16 - 0.5 and 8 - 0.5.
    EXPECT_FLOAT_EQ(d.vertices[2].x, 15.5f);
    EXPECT_FLOAT_EQ(d.vertices[2].y, 7.5f);
}

// The position (10, 20) is where the top-left corner lands, whatever the pivot. With the
// half-pixel shift each texel centre falls on a pixel centre, so texel (i, j) fills exactly pixel
// (10 + i, 20 + j).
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
        // The rows and columns just outside each edge must keep the cleared colour.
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
        // Cleared on each pass so pixels from the previous pivot's draw cannot satisfy this pass's
        // checks.
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1, 0);
        IDirect3DTexture8* t = MakeTexture(w, h, D3DFMT_A8R8G8B8, TexelId);
        DrawQuad(dev_, t, nullptr, -1, 1, 1, 0, 0, 0, pivot[0], pivot[1], 100, 40, 0, 0xFFFFFFFF, BlendAlpha);
        for (UINT j = 0; j < h; ++j) {
            for (UINT i = 0; i < w; ++i)
                ASSERT_EQ(Pixel(100 - 1 - i, 40 + j), TexelId(i, j)) << "pivot " << pivot[0] << " texel " << i;
            // Pixel 100 lies right of the mirrored image, and 100 - w - 1 = 93 lies left of it.
            EXPECT_EQ(Pixel(100, 40 + j), kClear);
            EXPECT_EQ(Pixel(100 - w - 1, 40 + j), kClear);
        }
    }
}

// The pivot (32, 32) sits at 100 + 32 = 132. Corner 0 is (-32, -32) from the pivot and turns by a
// quarter to (32, -32), so it lands at 132 + 32 - 0.5 = 163.5 and 132 - 32 - 0.5 = 99.5. The red
// top row therefore becomes column 163.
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
    // The mean of the four vertices plus the half pixel is the pivot's place, which a turn about
    // the pivot leaves fixed.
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
    // Column 164 lies just past the turned image's right edge.
    EXPECT_EQ(Pixel(164, 130), kClear);
}

// Four 64 x 64 tiles in a 2 x 2 grid at half scale become 32 x 32 each, covering pixels 0..63 in
// both directions.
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
    // Each pixel's colour is picked by its quadrant: (40, 10) gives index 0·2 + 1, the green tile.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixel(x, y), colours[(y / 32) * 2 + x / 32]) << x << "," << y;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(Pixel(64, i), kClear);
        EXPECT_EQ(Pixel(i, 64), kClear);
    }
}

// The order of the corners must not matter. The second call passes the same rectangle with both
// corners swapped and must leave an identical back buffer.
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

// Both top colours are transparent black and both bottom colours are opaque green. The alpha
// therefore comes from the vertex colour, with the texture unbound.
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
    // The green byte of each pixel, read from bits 8..15.
    const uint32_t g16 = (Pixel(10, 16) >> 8) & 0xFF, g31 = (Pixel(10, 31) >> 8) & 0xFF;
    // At row 16 both alpha and green are about half. Blending over black leaves about 0.5 · 0.5 ·
    // 255 ≈ 64.
    EXPECT_NEAR(g16, 64, 2); // half the green at half the alpha
    EXPECT_GT(g31, 230u);
    EXPECT_EQ(Pixel(10, 32), kClear);
}

// Each blend mode's states and what it leaves on screen over grey.
TEST_F(RenderTest, BlendModesSetTheirStatesAndBlendAsTheTableSays)
{
    // The expected results use src 0x80FF4020, alpha about 0.5, over 0x808080. Alpha blending
    // gives 0.5·FF + 0.5·80 ≈ C0, then 60 and 50. Add saturates FF + 80 at FF and gives C0 and A0.
    // Reverse-subtract computes dest - src, clamped at zero: 80 - FF = 0, then 40 and 60.
    // Alpha-subtract computes 0x40 - 0x7F → 0, then 0x40 - 0x20 = 20 and 0x40 - 0x10 = 30. Opaque
    // shows the source as it is.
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
        // The 4 x 4 texture lands at 8..11, so pixel (9, 9) lies inside it. Each channel is
        // allowed 1 off for the rounding of 0x80/255.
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

// Mode 7 matches no blend mode. It must keep the previous draw's factors and leave blending on.
TEST_F(RenderTest, UnknownBlendModeKeepsThePreviousBlendState)
{
    IDirect3DTexture8* t = MakeTexture(4, 4, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0x80204060u; });
    for (int previous : {BlendAlpha, BlendAdd, BlendSubtract}) {
        DrawQuad(dev_, t, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, previous);
        // Held by value, so the next draw cannot change what it is compared against.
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

// Cull mode and depth testing are set against what the draw needs, to show that it sets them
// itself.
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
    // The colour passed to the draw becomes every vertex's diffuse value, which the alpha stage
    // multiplies with the texture.
    EXPECT_EQ(d.vertices[0].diffuse, 0x80FFFFFFu);
}

// Each texel holds its own TexelId, so a pixel's value shows which texel it came from.
TEST_F(RenderTest, PoolCellDrawsAddressTheCellsTexels)
{
    std::vector<uint32_t> picture(256 * 128);
    for (UINT y = 0; y < 128; ++y)
        for (UINT x = 0; x < 256; ++x)
            picture[y * 256 + x] = TexelId(x, y);
    ASSERT_TRUE(WritePng("image/sheet.png", 256, 128, picture));
    ASSERT_EQ(LoadPoolImage(5, "image\\sheet.png", 1), 0);
    // Cell column 2, row 1 of 64 x 64 cells covers texels 128..191 x 64..127. Drawn at (100, 50),
    // it fills pixels 100..163 x 50..113.
    DrawImageCell(5, 100, 50, 64, 64, 2, 1, 0xFFFFFFFF, BlendAlpha);
    EXPECT_EQ(Pixel(100, 50), TexelId(128, 64));
    EXPECT_EQ(Pixel(163, 113), TexelId(191, 127));
    EXPECT_EQ(Pixel(99, 50), kClear);
    EXPECT_EQ(Pixel(164, 113), kClear);

    // Mirrored about its own centre, which stays at (300, 300).
    DrawImageCellCentred(5, 300, 300, 64, 64, 2, 1, -1, 1, 0, 0, 0, 0xFFFFFFFF, BlendAlpha);
    // Centred on (300, 300), the cell spans 268..331. With x scale -1 its first column, texel 128,
    // lands on the right at 331 and texel 191 on the left at 268.
    EXPECT_EQ(Pixel(331, 268), TexelId(128, 64));
    EXPECT_EQ(Pixel(268, 268), TexelId(191, 64));
    EXPECT_EQ(Pixel(332, 268), kClear);
}

// Slot 17 was never loaded. A null tile array and a null tile are both skipped. No call here may
// record a draw.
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
            // Each glyph's u starts at column · 12 / 96 and its v at row · 24 / 96 on the 96 x 96
            // sheet. The glyphs advance 12 pixels per character from x = 40, with the half-pixel
            // shift.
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

namespace {

// The placement one pool draw should produce, in the terms Corner uses.
struct Turn {
    float cx, cy;  // pivot, texels from the source rectangle's top-left
    float px, py;  // where the rectangle's top-left goes before turning
    float w, h;    // signed size of the source rectangle
    float sx, sy, rx, ry, rz;
};

// Where a corner (qx, qy) of the source rectangle lands: turned about x, y
// and z in that order, scaled, and put so that the pivot sits at
// (px + cx·sx, py + cy·sy).
fake::DrawVertex Corner(const Turn& t, float qx, float qy)
{
    // The corner is taken relative to the pivot and starts at z = 0. The x turn mixes y and z, the
    // y turn mixes x and z, and the z turn mixes x and y, each using the results of the one
    // before.
    double x = qx - t.cx, y = qy - t.cy, z = 0;
    double y1 = y * std::cos(t.rx) - z * std::sin(t.rx), z1 = y * std::sin(t.rx) + z * std::cos(t.rx);
    double x2 = x * std::cos(t.ry) + z1 * std::sin(t.ry), z2 = -x * std::sin(t.ry) + z1 * std::cos(t.ry);
    double x3 = x2 * std::cos(t.rz) - y1 * std::sin(t.rz), y3 = x2 * std::sin(t.rz) + y1 * std::cos(t.rz);
    fake::DrawVertex v{};
    // The scales apply after turning, then the half-pixel shift follows. With all angles 0, x3 is
    // qx - cx and this reduces to px + qx·sx - 0.5.
    v.x = static_cast<float>(t.px + t.cx * t.sx + x3 * t.sx - 0.5);
    v.y = static_cast<float>(t.py + t.cy * t.sy + y3 * t.sy - 0.5);
    // With no turn about x or y, z2 is 0, so the expected depth is -0.5.
    v.z = static_cast<float>(z2 - 0.5);
    return v;
}

} // namespace

// The pool's draws hand their pivot, position, scales and all three angles to
// the quad: each turns about its own pivot (the rectangle's or cell's centre),
// the centred draw with that centre on the point it is given.
TEST_F(RenderTest, PoolDrawsTurnAboutTheirPivots)
{
    ASSERT_TRUE(WritePng("image/sheet.png", 128, 128, std::vector<uint32_t>(128 * 128, 0xFFFFFFFF)));
    ASSERT_EQ(LoadPoolImage(7, "image\\sheet.png", 1), 0);
    const float rx = 0.4f, ry = 0.25f, rz = 1.2f;
    struct Case {
        const char* what;
        std::function<void()> draw;
        Turn turn;
        float u0, v0, u1, v1;
    };
    // The reversed rectangle swaps both corners. Its size becomes -32 x -16 and its texture
    // coordinates start at 48 and 24, while the pivot stays (16, 8). For the centred cell, the
    // top-left lies at 300 - 12·2 = 276 and 300 - 20·0.5 = 290, which puts the pivot on (300,
    // 300).
    const Case cases[] = {
        {"rectangle", [&] { DrawImageRect(7, 100, 50, 16, 8, 48, 24, 2, 0.5f, rx, ry, rz, 0xFFFFFFFF, BlendAlpha); },
         {16, 8, 100, 50, 32, 16, 2, 0.5f, rx, ry, rz}, 16 / 128.f, 8 / 128.f, 48 / 128.f, 24 / 128.f},
        {"reversed rectangle", [&] { DrawImageRect(7, 100, 50, 48, 24, 16, 8, 0.5f, 3, rx, ry, rz, 0xFFFFFFFF, BlendAlpha); },
         {16, 8, 100, 50, -32, -16, 0.5f, 3, rx, ry, rz}, 48 / 128.f, 24 / 128.f, 16 / 128.f, 8 / 128.f},
        {"cell", [&] { DrawImageCellTransformed(7, 200, 100, 24, 40, 1, 2, 0.5f, 2, rx, ry, rz, 0xFFFFFFFF, BlendAlpha); },
         {12, 20, 200, 100, 24, 40, 0.5f, 2, rx, ry, rz}, 24 / 128.f, 80 / 128.f, 48 / 128.f, 120 / 128.f},
        {"centred cell", [&] { DrawImageCellCentred(7, 300, 300, 24, 40, 2, 1, 2, 0.5f, rx, ry, rz, 0xFFFFFFFF, BlendAlpha); },
         {12, 20, 300 - 24, 300 - 10, 24, 40, 2, 0.5f, rx, ry, rz}, 48 / 128.f, 40 / 128.f, 72 / 128.f, 80 / 128.f},
        {"plain cell", [&] { DrawImageCell(7, 30, 40, 24, 40, 3, 0, 0xFFFFFFFF, BlendAlpha); },
         {12, 20, 30, 40, 24, 40, 1, 1, 0, 0, 0}, 72 / 128.f, 0, 96 / 128.f, 40 / 128.f},
    };
    for (const Case& c : cases) {
        device_->ClearDraws();
        c.draw();
        ASSERT_EQ(device_->Draws().size(), 1u) << c.what;
        const std::vector<fake::DrawVertex>& got = device_->Draws()[0].vertices;
        // The corners and texture coordinates follow the fan order: top-left, top-right,
        // bottom-right, bottom-left.
        const float qx[4] = {0, c.turn.w, c.turn.w, 0}, qy[4] = {0, 0, c.turn.h, c.turn.h};
        const float u[4] = {c.u0, c.u1, c.u1, c.u0}, v[4] = {c.v0, c.v0, c.v1, c.v1};
        for (int i = 0; i < 4; ++i) {
            const fake::DrawVertex want = Corner(c.turn, qx[i], qy[i]);
            EXPECT_NEAR(got[i].x, want.x, 1e-3) << c.what << " corner " << i;
            EXPECT_NEAR(got[i].y, want.y, 1e-3) << c.what << " corner " << i;
            EXPECT_NEAR(got[i].z, want.z, 1e-3) << c.what << " corner " << i;
            EXPECT_FLOAT_EQ(got[i].u, u[i]) << c.what << " corner " << i;
            EXPECT_FLOAT_EQ(got[i].v, v[i]) << c.what << " corner " << i;
        }
    }
}

// A font draw tints with its colour and blends by alpha, whatever the draw
// before it left on the device.
TEST_F(RenderTest, FontDrawsTakeTheirColourAndAlphaBlending)
{
    ASSERT_TRUE(WritePng("image/font.png", 96, 96, std::vector<uint32_t>(96 * 96, 0xFFFFFFFF)));
    ASSERT_EQ(LoadPoolImage(30, "image\\font.png", 1), 0);
    BitmapFontDefine(2, 30, 32, 63, 12, 24, 8);
    // This leaves subtractive blending on the device, then alpha blending is turned off, so the
    // font draws must set every blend state themselves.
    DrawImageCell(30, 0, 0, 12, 24, 0, 0, 0xFFFFFFFF, BlendSubtract);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->ClearDraws();
    BitmapFontDraw(2, 40, 60, 0x80A0B0C0, "12");
    ASSERT_EQ(device_->Draws().size(), 2u);
    for (const fake::DrawRecord& d : device_->Draws()) {
        EXPECT_EQ(d.texture, imagePool[30].texture);
        for (const fake::DrawVertex& v : d.vertices)
            EXPECT_EQ(v.diffuse, 0x80A0B0C0u);
        EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
        EXPECT_EQ(d.renderStates[D3DRS_BLENDOP], static_cast<DWORD>(D3DBLENDOP_ADD));
        EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
        EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
        // Drawn at scale 1 and unturned: a 12 x 24 upright cell.
        EXPECT_FLOAT_EQ(d.vertices[2].x - d.vertices[0].x, 12);
        EXPECT_FLOAT_EQ(d.vertices[2].y - d.vertices[0].y, 24);
        EXPECT_FLOAT_EQ(d.vertices[1].y, d.vertices[0].y);
    }
}
