// Our D3DX and the in-memory textures: row-vector math, texture sizes the
// device can take, surface copies with conversion, rectangle checks, and the
// pixel memory behind pictures and textures.
#include "render_fixture.h"

#include <cmath>
#include <cstring>

#include "d3dx8.h"
#include "pixel_formats.h"
#include "pixel_memory.h"

namespace {

// Passes (x, y, z) as a row vector with w = 1 through D3DXVec3TransformCoord, which multiplies it
// by m and divides the result by the resulting w.
D3DXVECTOR3 Transform(const D3DXMATRIX& m, float x, float y, float z)
{
    const D3DXVECTOR3 v = {x, y, z};
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

} // namespace

TEST(D3dxMath, RowVectorsAndInPlaceProducts)
{
    D3DXMATRIX rz, s, m;
    // A quarter turn about Z; with row vectors it takes (1, 0, 0) to (0, 1, 0).
    D3DXMatrixRotationZ(&rz, static_cast<float>(M_PI / 2));
    D3DXMatrixScaling(&s, 2, 3, 4);
    // Turn first, then scale: (1, 0) -> (0, 1) -> (0, 3).
    D3DXMatrixMultiply(&m, &rz, &s);
    D3DXVECTOR3 v = Transform(m, 1, 0, 0);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 3, 1e-6);
    // The product written into its own input gives the same.
    D3DXMatrixMultiply(&rz, &rz, &s);
    // Bitwise equality means the in-place product must come out exactly as the product written to
    // a separate output.
    EXPECT_EQ(std::memcmp(&rz, &m, sizeof m), 0);
    // Here s = rz*s*s, so the unit X point turns to Y and is scaled by 3 twice: 3 * 3 = 9, with a
    // looser tolerance for the larger value.
    D3DXMatrixMultiply(&s, &m, &s);
    v = Transform(s, 1, 0, 0);
    EXPECT_NEAR(v.y, 9, 1e-5);

    // Roll, then pitch, then yaw.
    D3DXMATRIX ypr, x, y, z;
    // Arguments are yaw, pitch, roll, so 0.3 is about Y, 0.5 about X and 0.7 about Z; the loop
    // below compares it entry by entry with Z*X*Y.
    D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, 0.5f, 0.7f);
    D3DXMatrixRotationZ(&z, 0.7f);
    D3DXMatrixRotationX(&x, 0.5f);
    D3DXMatrixRotationY(&y, 0.3f);
    D3DXMatrixMultiply(&m, &z, &x);
    D3DXMatrixMultiply(&m, &m, &y);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(ypr.m[i][j], m.m[i][j], 1e-6);

    // The transformed point is divided by w.
    D3DXMatrixIdentity(&m);
    // With row vectors, m[3][0] adds 4 times w to x and m[3][3] doubles w: (2, 6, 8, 1) gives (6,
    // 6, 8, 2), and dividing by 2 gives (3, 3, 4).
    m.m[3][3] = 2;
    m.m[3][0] = 4;
    v = Transform(m, 2, 6, 8);
    EXPECT_FLOAT_EQ(v.x, 3);
    EXPECT_FLOAT_EQ(v.y, 3);
    EXPECT_FLOAT_EQ(v.z, 4);
}

TEST(PixelFormats, NarrowFormatsWidenExactlyAndXFormatsAreOpaque)
{
    // Read little-endian, 0x8A4F holds A=8, R=A, G=4, B=F; each nibble widens by times 0x11, so 8
    // becomes 0x88 and F becomes 0xFF.
    const uint8_t a4[2] = {0x4F, 0x8A}; // 0x8A4F
    EXPECT_EQ(pixfmt::ReadArgb(D3DFMT_A4R4G4B4, a4), 0x88AA44FFu);
    // The same bits read as X4R4G4B4 ignore the top nibble, so alpha comes out 0xFF.
    EXPECT_EQ(pixfmt::ReadArgb(D3DFMT_X4R4G4B4, a4), 0xFFAA44FFu);
    const uint8_t x8[4] = {1, 2, 3, 0};
    // Bytes are B, G, R, X; the stored X byte of 0 is ignored and alpha reads as 0xFF.
    EXPECT_EQ(pixfmt::ReadArgb(D3DFMT_X8R8G8B8, x8), 0xFF030201u);
    const uint8_t r565[2] = {0xFF, 0xFF};
    // Exact widening takes the 5-bit and 6-bit maxima to 0xFF, not to a shifted value such as 0xF8
    // or 0xFC.
    EXPECT_EQ(pixfmt::ReadArgb(D3DFMT_R5G6B5, r565), 0xFFFFFFFFu);
    // Every 4-bit value survives a round trip, dithered or not.
    for (uint32_t n = 0; n < 16; ++n) {
        uint8_t p[2];
        // n*17 repeats nibble n in a byte; for n = 5 each channel is 0x55, a value A4R4G4B4 holds
        // exactly, so dithering must not move it.
        const uint32_t c = n * 17 * 0x01010101u;
        pixfmt::WriteArgbDithered(D3DFMT_A4R4G4B4, p, c, n, n * 3);
        EXPECT_EQ(pixfmt::ReadArgb(D3DFMT_A4R4G4B4, p), c) << n;
    }
}

TEST_F(RenderTest, CreateTextureTakesSizesTheDeviceCan)
{
    struct Case {
        DWORD textureCaps;
        DWORD maxSize;
        UINT w, h, expectW, expectH;
    };
    // 100x70 stays as is with no caps; with POW2 each side rounds up to 128; SQUAREONLY takes the
    // larger side for both; a 256 limit clamps 1000 to 256.
    const Case cases[] = {
        {0, 2048, 100, 70, 100, 70},
        {D3DPTEXTURECAPS_POW2, 2048, 100, 70, 128, 128},
        {D3DPTEXTURECAPS_POW2, 2048, 3, 1, 4, 1},
        {D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 2048, 100, 30, 128, 128},
        {0, 256, 1000, 64, 256, 64},
    };
    for (const Case& c : cases) {
        // The fake's caps are set before the Direct3D object and device are created again, so each
        // case's device reports that case's caps.
        dev_->Release();
        d3d_->Release();
        fake::Reset();
        fake::config().adapters[0].caps.TextureCaps = c.textureCaps;
        fake::config().adapters[0].caps.MaxTextureWidth = c.maxSize;
        fake::config().adapters[0].caps.MaxTextureHeight = c.maxSize;
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.Windowed = TRUE;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &dev_), D3D_OK);
        // device_ is the fixture's typed view of dev_ and must follow the new device.
        device_ = static_cast<FakeDevice*>(dev_);
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(D3DXCreateTexture(dev_, c.w, c.h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DSURFACE_DESC desc;
        t->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(desc.Height, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(t->GetLevelCount(), 1u);
        t->Release();
    }
    // A non-null value placed in t beforehand shows that the failing call writes nullptr to it.
    IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_LT(D3DXCreateTexture(dev_, 64, 64, 1, 0, D3DFMT_R3G3B2, D3DPOOL_MANAGED, &t), 0);
    EXPECT_EQ(t, nullptr);
}

TEST_F(RenderTest, SurfaceCopyConvertsOnlyInsideItsRectangles)
{
    IDirect3DSurface8 *src = nullptr, *dst = nullptr;
    ASSERT_EQ(dev_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &src), D3D_OK);
    ASSERT_EQ(dev_->CreateImageSurface(4, 4, D3DFMT_A4R4G4B4, &dst), D3D_OK);
    D3DLOCKED_RECT lr;
    src->LockRect(&lr, nullptr, 0);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) {
            // Red is x * 0x11 and green is y * 0x11, so each source pixel records its own
            // position.
            const uint32_t c = 0xFF000000u | (x * 0x11u) << 16 | (y * 0x11u) << 8;
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
    src->UnlockRect();
    // Both rectangles are 2x3, so the copy is 1:1; destination (0, 0) reads source (5, 4).
    const RECT d = {0, 0, 2, 3}, s = {5, 4, 7, 7};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, &d, src, nullptr, &s, D3DX_DEFAULT, 0), D3D_OK);
    dst->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    auto at = [&](UINT x, UINT y) {
        const auto* p = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 2;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    };
    // Source (5, 4) is 0xFF554400; the top nibbles F, 5, 4, 0 give 0xF540.
    EXPECT_EQ(at(0, 0), 0xF540);
    // Destination (1, 2) reads source (6, 6), 0xFF666600, which becomes 0xF660.
    EXPECT_EQ(at(1, 2), 0xF660);
    EXPECT_EQ(at(2, 0), 0); // outside the destination rectangle
    EXPECT_EQ(at(0, 3), 0);
    dst->UnlockRect();
    // Rectangles reaching outside either surface are refused, nothing written.
    const RECT outside = {6, 6, 9, 9}, small = {0, 0, 3, 3};
    // The source rectangle reaches x = 9 on an 8-wide source; the next call sends that rectangle
    // to the 4-wide destination instead.
    EXPECT_LT(D3DXLoadSurfaceFromSurface(dst, nullptr, &small, src, nullptr, &outside, D3DX_DEFAULT, 0), 0);
    EXPECT_LT(D3DXLoadSurfaceFromSurface(dst, nullptr, &outside, src, nullptr, &small, D3DX_DEFAULT, 0), 0);
    src->Release();
    dst->Release();
}

TEST_F(RenderTest, ManagedTexturesKeepTheirContentThroughReset)
{
    // Each texel is 0xF000 | x: alpha F, red and green 0, blue equal to the column.
    IDirect3DTexture8* t = MakeTexture(4, 4, D3DFMT_A4R4G4B4, [](UINT x, UINT) { return 0xF000u | x; });
    D3DPRESENT_PARAMETERS pp = device_->Params();
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Byte 6 is the low byte of texel (3, 0), that is 0xF003, so it holds 3.
    EXPECT_EQ(static_cast<const uint8_t*>(lr.pBits)[6], 3);
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    t->UnlockRect(0);
    // The right edge of 5 lies past the texture's width of 4.
    const RECT bad = {2, 2, 5, 3};
    EXPECT_EQ(t->LockRect(0, &lr, &bad, 0), D3DERR_INVALIDCALL);
    IDirect3DTexture8* none = nullptr;
    // A width of zero and a width of 2^20 are both refused with a negative result.
    EXPECT_LT(dev_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none), 0);
    EXPECT_LT(dev_->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none), 0);
}

// A part of a picture, from its file or from a surface holding it, loaded
// into a part of a surface: 1:1 where the two rectangles have one size, by
// point sampling where they do not; texels of the colour key become
// transparent black; the rest of the surface stays.
TEST_F(RenderTest, PictureRectanglesLoadIntoSurfaceRectangles)
{
    std::vector<uint32_t> px(8 * 6);
    for (UINT i = 0; i < px.size(); ++i)
        px[i] = TexelId(i % 8, i / 8);
    // The file is written with a forward slash and loaded below with a backslash, so the loader
    // must accept both separators.
    ASSERT_TRUE(WritePng("image/r.png", 8, 6, px));
    struct Case {
        const char* what;
        RECT src, dst;
        D3DCOLOR key;
    };
    // 1:1 copies 4x3 to 4x3; keyed also clears texel (3, 2); halved maps 8x6 onto 4x3; rows halved
    // keeps the width at 4 and maps 6 rows onto 3.
    const Case cases[] = {
        {"1:1", {2, 1, 6, 4}, {5, 6, 9, 9}, 0},
        {"1:1 keyed", {2, 1, 6, 4}, {5, 6, 9, 9}, TexelId(3, 2)},
        {"halved", {0, 0, 8, 6}, {1, 2, 5, 5}, 0},
        {"rows halved", {0, 0, 4, 6}, {5, 2, 9, 5}, 0},
    };
    IDirect3DSurface8* picture = nullptr;
    ASSERT_EQ(dev_->CreateImageSurface(8, 6, D3DFMT_A8R8G8B8, &picture), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(picture, nullptr, nullptr, "image\\r.png", nullptr, D3DX_FILTER_POINT, 0, nullptr),
              D3D_OK);
    // Each case runs twice: once loading from the PNG file and once from the surface that already
    // holds the picture.
    for (int fromSurface = 0; fromSurface < 2; ++fromSurface)
    for (const Case& c : cases) {
        IDirect3DSurface8* s = nullptr;
        // A fresh 10x10 surface per run; every texel outside the destination rectangle is expected
        // to stay 0.
        ASSERT_EQ(dev_->CreateImageSurface(10, 10, D3DFMT_A8R8G8B8, &s), D3D_OK);
        const HRESULT hr =
            fromSurface ? D3DXLoadSurfaceFromSurface(s, nullptr, &c.dst, picture, nullptr, &c.src, D3DX_FILTER_POINT, c.key)
                        : D3DXLoadSurfaceFromFileA(s, nullptr, &c.dst, "image\\r.png", &c.src, D3DX_FILTER_POINT, c.key,
                                                   nullptr);
        ASSERT_EQ(hr, D3D_OK) << c.what << " from surface " << fromSurface;
        D3DLOCKED_RECT lr;
        ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        const LONG sw = c.src.right - c.src.left, sh = c.src.bottom - c.src.top;
        const LONG dw = c.dst.right - c.dst.left, dh = c.dst.bottom - c.dst.top;
        for (LONG y = 0; y < 10; ++y)
            for (LONG x = 0; x < 10; ++x) {
                uint32_t expected = 0;
                if (x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom) {
                    // Point sampling truncates: for halved, x = 3 reads column 0 + (3 - 1) * 8 / 4
                    // = 4 and y = 4 reads row 0 + (4 - 2) * 6 / 3 = 4.
                    expected = TexelId(static_cast<UINT>(c.src.left + (x - c.dst.left) * sw / dw),
                                       static_cast<UINT>(c.src.top + (y - c.dst.top) * sh / dh));
                    // A texel that matches the key in all of A, R, G and B is expected as
                    // transparent black.
                    if (expected == c.key)
                        expected = 0;
                }
                uint32_t seen;
                std::memcpy(&seen, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
                EXPECT_EQ(seen, expected) << c.what << " from surface " << fromSurface << " at " << x << "," << y;
            }
        s->UnlockRect();
        s->Release();
    }
    picture->Release();
}

// Pixel memory: live blocks never share a byte, a zeroed block is zero also
// where an earlier block's pixels were (freed neighbours joined make room for
// a block as large as both), and large blocks come from the region (on Linux)
// while small ones do not.
TEST(PixelMemory, BlocksKeepTheirBytesAndReusedOnesComeBackZeroed)
{
    // Each block carries its own fill byte, so a later check finds any byte that another block
    // overwrote.
    struct Block {
        size_t size;
        uint8_t* p;
        uint8_t fill;
    };
    auto allZero = [](const Block& b) {
        for (size_t i = 0; i < b.size; ++i)
            if (b.p[i] != 0)
                return false;
        return true;
    };
    auto keeps = [](const Block& b) {
        for (size_t i = 0; i < b.size; ++i)
            if (b.p[i] != b.fill)
                return false;
        return true;
    };
    // The sizes mix blocks below, at and just above kLargeBlock with much larger ones.
    const size_t sizes[] = {100, pixmem::kLargeBlock, 70000, 1228800, 5000, 300000, pixmem::kLargeBlock + 1, 640 * 4};
    std::vector<Block> blocks;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        // Even-indexed blocks use AllocateZeroed, odd ones Allocate, so both entry points are
        // checked.
        const bool zeroed = i % 2 == 0;
        Block b{sizes[i], static_cast<uint8_t*>(zeroed ? pixmem::AllocateZeroed(sizes[i]) : pixmem::Allocate(sizes[i])),
                static_cast<uint8_t>(0x11 * (i + 1))};
        ASSERT_NE(b.p, nullptr);
        if (zeroed) {
            EXPECT_TRUE(allZero(b)) << sizes[i];
        }
        // A block lies in the region only when QZ_PIXMEM_REGION is set and its size is at least
        // kLargeBlock.
        EXPECT_EQ(pixmem::InRegion(b.p), QZ_PIXMEM_REGION && sizes[i] >= pixmem::kLargeBlock) << sizes[i];
        std::memset(b.p, b.fill, b.size);
        blocks.push_back(b);
    }
    // Give back the large blocks 1, 2 and 3 (first fit puts the next ones there
    // or in the holes earlier tests left).
    for (size_t i : {1, 2, 3}) {
        pixmem::Free(blocks[i].p);
        blocks[i].p = nullptr;
    }
    // The first request is larger than kLargeBlock, so it needs a bigger hole than the freed
    // kLargeBlock block gives on its own.
    const size_t again[] = {pixmem::kLargeBlock + 70000, 1228800, pixmem::kLargeBlock, 4096 * 7};
    for (size_t i = 0; i < std::size(again); ++i) {
        Block b{again[i], static_cast<uint8_t*>(pixmem::AllocateZeroed(again[i])), static_cast<uint8_t>(0xA0 + i)};
        ASSERT_NE(b.p, nullptr);
        // Even where reused bytes held an earlier block's fill, AllocateZeroed must return them
        // cleared.
        EXPECT_TRUE(allZero(b)) << again[i];
        std::memset(b.p, b.fill, b.size);
        blocks.push_back(b);
    }
    // Each live block still holding its own fill shows that no two live blocks overlap.
    for (const Block& b : blocks) {
        if (b.p != nullptr) {
            EXPECT_TRUE(keeps(b)) << b.size;
        }
    }
    for (const Block& b : blocks)
        pixmem::Free(b.p);
    // Freeing nullptr is accepted.
    pixmem::Free(nullptr);

    // Only neighbours are joined: with the middle one of three blocks kept,
    // a block as large as the outer two together must not cover it.
    const size_t big = size_t{5} << 20;
    Block a{big, static_cast<uint8_t*>(pixmem::Allocate(big)), 0x01};
    Block b{big, static_cast<uint8_t*>(pixmem::Allocate(big)), 0x02};
    Block c{big, static_cast<uint8_t*>(pixmem::Allocate(big)), 0x03};
    ASSERT_TRUE(a.p != nullptr && b.p != nullptr && c.p != nullptr);
    std::memset(b.p, b.fill, big);
    pixmem::Free(a.p);
    pixmem::Free(c.p);
    // Ten MiB fits in the freed space of a and c together only if they were joined across b, which
    // stays live.
    Block both{2 * big, static_cast<uint8_t*>(pixmem::AllocateZeroed(2 * big)), 0x04};
    ASSERT_NE(both.p, nullptr);
    EXPECT_TRUE(allZero(both));
    std::memset(both.p, both.fill, both.size);
    // b unchanged shows that the new block was not placed over it.
    EXPECT_TRUE(keeps(b));
    pixmem::Free(b.p);
    pixmem::Free(both.p);
}
