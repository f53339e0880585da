// Image loading with the PNG-to-FZL fall-back, the FZL reader and its refusals
// of damaged files, the image pool's loads and the large tiled pictures.
#include "render_fixture.h"

#include <png.h>

#include <filesystem>

#include "fake_platform.h"
#include "fzl_write.h"
#include "gfx/fzl.h"
#include "gfx/image_load.h"
#include "image_prefetch.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "winpath.h"

namespace {

uint16_t Texel16(IDirect3DTexture8* t, UINT x, UINT y)
{
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
    const auto* p = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 2;
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    t->UnlockRect(0);
    return v;
}

uint32_t Texel32(IDirect3DSurface8* s, UINT x, UINT y)
{
    D3DLOCKED_RECT lr;
    s->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    s->UnlockRect();
    return v;
}

uint32_t Texel32(IDirect3DTexture8* t, UINT x, UINT y)
{
    IDirect3DSurface8* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    const uint32_t v = Texel32(s, x, y);
    s->Release();
    return v;
}

uint16_t Surface16(IDirect3DSurface8* s, UINT x, UINT y)
{
    D3DLOCKED_RECT lr;
    s->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    const auto* p = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 2;
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    s->UnlockRect();
    return v;
}

void WriteFzl(const std::string& path, UINT w, UINT h, const std::vector<uint32_t>& argb)
{
    ASSERT_TRUE(fzlwrite::WriteFile(path.c_str(), fzlwrite::Build(w, h, argb.data())));
}

// A file of the given header fields and the compressed given content.
void WriteFzlRaw(const std::string& path, const fzlwrite::Fields& f, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> file = fzlwrite::Header(f);
    const std::vector<uint8_t> z = fzlwrite::Compress(content);
    file.insert(file.end(), z.begin(), z.end());
    ASSERT_TRUE(WriteBytes(path, file));
}

fzlwrite::Fields Fields(uint32_t w, uint32_t h)
{
    fzlwrite::Fields f;
    f.width = w;
    f.height = h;
    f.dataSize = 4 * w * h;
    return f;
}

} // namespace

class ImageTest : public RenderTest {
protected:
    IDirect3DTexture8* texture_ = nullptr;
    IDirect3DSurface8* surface_ = nullptr;

    int LoadTexture(const char* name, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        Drop();
        return LoadTextureImage(dev_, name, &texture_, format, 1);
    }
    int LoadSurface(const char* name, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        Drop();
        return LoadSurfaceImage(dev_, name, &surface_, format);
    }
    void Drop()
    {
        if (texture_ != nullptr)
            texture_->Release();
        if (surface_ != nullptr)
            surface_->Release();
        texture_ = nullptr;
        surface_ = nullptr;
    }
    void TearDown() override
    {
        Drop();
        RenderTest::TearDown();
    }
};

TEST_F(ImageTest, OnePixelFzlInEachTargetFormat)
{
    WriteFzl("image/one.fzl", 1, 1, {0xFF1F1F1F});
    ASSERT_EQ(LoadTexture("image\\one.png", D3DFMT_A8R8G8B8), 0);
    EXPECT_EQ(Texel32(texture_, 0, 0), 0xFF1F1F1Fu);
    ASSERT_EQ(LoadTexture("image\\one.png", D3DFMT_A4R4G4B4), 0);
    EXPECT_EQ(Texel16(texture_, 0, 0), 0xF222); // colours rounded
    ASSERT_EQ(LoadSurface("image\\one.png", D3DFMT_A4R4G4B4), 0);
    EXPECT_EQ(Surface16(surface_, 0, 0), 0xF111); // colours truncated
    EXPECT_EQ(ErrorLog(), "");
}

// Channels that differ from each other, colours where rounding and truncating
// to 4 bits part ways (0x1F: 2 or 1, 0xD0: 12 or 13, 0x0B: 1 or 0) and an
// alpha below 0xFF that rounding would turn into 6, not 5.
TEST_F(ImageTest, OnePixelWithUnequalChannelsInEveryTargetFormat)
{
    WriteFzl("image/p.fzl", 1, 1, {0x5E1FD00B});
    struct Case {
        D3DFORMAT format;
        bool surface;
        uint32_t expected; // 32 or 16 bits, as the format has them
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, false, 0x5E1FD00B}, {D3DFMT_X8R8G8B8, false, 0x5E1FD00B},
        {D3DFMT_A4R4G4B4, false, 0x52C1},     {D3DFMT_X4R4G4B4, false, 0x52C1},
        {D3DFMT_R5G6B5, false, 0},            {D3DFMT_A8R8G8B8, true, 0x5E1FD00B},
        {D3DFMT_X8R8G8B8, true, 0x5E1FD00B},  {D3DFMT_A4R4G4B4, true, 0x51D0},
        {D3DFMT_X4R4G4B4, true, 0x51D0},      {D3DFMT_R5G6B5, true, 0},
    };
    for (const Case& c : cases) {
        const bool wide = c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8;
        uint32_t got;
        if (c.surface) {
            ASSERT_EQ(LoadSurface("image\\p.png", c.format), 0) << c.format;
            got = wide ? Texel32(surface_, 0, 0) : Surface16(surface_, 0, 0);
        } else {
            ASSERT_EQ(LoadTexture("image\\p.png", c.format), 0) << c.format;
            got = wide ? Texel32(texture_, 0, 0) : Texel16(texture_, 0, 0);
        }
        EXPECT_EQ(got, c.expected) << "format " << c.format << (c.surface ? " surface" : " texture");
    }
    EXPECT_EQ(ErrorLog(), "");
}

// Files that claim more plane data than the image needs read as their image;
// the stream must still hold the whole image and end within what it claims.
TEST_F(ImageTest, FzlWithALargerDataSizeKeepsTheImageAndIgnoresTheRest)
{
    std::vector<uint8_t> planes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> extra = planes;
    extra.insert(extra.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    struct Case {
        const char* what;
        uint32_t dataSize;
        std::vector<uint8_t> content;
    };
    const Case cases[] = {
        {"claims 4 bytes more, stream holds the image", 20, planes},
        {"claims 4 bytes more, stream fills the claim", 20, extra},
        {"claims far more, stream holds a little more", 1000, extra},
    };
    for (const Case& c : cases) {
        fzlwrite::Fields f = Fields(2, 2);
        f.dataSize = c.dataSize;
        WriteFzlRaw("image/big.fzl", f, c.content);
        ASSERT_EQ(LoadTexture("image\\big.png"), 0) << c.what;
        EXPECT_EQ(Texel32(texture_, 0, 0), 0x0D090501u) << c.what;
        EXPECT_EQ(Texel32(texture_, 1, 1), 0x100C0804u) << c.what;
        ASSERT_EQ(LoadSurface("image\\big.png", D3DFMT_A4R4G4B4), 0) << c.what;
        EXPECT_EQ(Surface16(surface_, 1, 1), 0x1000u) << c.what;
    }
    EXPECT_EQ(ErrorLog(), "");
}

// A folder named like the PNG file is no image: the FZL file is read.
TEST_F(ImageTest, FolderNamedLikeThePngCountsAsMissing)
{
    ASSERT_TRUE(std::filesystem::create_directory("image/x.png"));
    WriteFzl("image/x.fzl", 1, 1, {0xFF123456});
    ASSERT_EQ(LoadTexture("image\\x.png"), 0);
    EXPECT_EQ(Texel32(texture_, 0, 0), 0xFF123456u);
    ASSERT_EQ(LoadSurface("image\\x.png"), 0);
    EXPECT_EQ(Texel32(surface_, 0, 0), 0xFF123456u);
    EXPECT_FALSE(FileExists("image\\x.png"));
    EXPECT_EQ(ErrorLog(), "");
}

// A texture the device cannot make in the asked format: the message names
// the image's width, height and the format as a number.
TEST_F(ImageTest, FzlTextureThatCannotBeMadeGivesItsMessage)
{
    WriteFzl("image/w.fzl", 3, 2, std::vector<uint32_t>(6, 0xFF000000));
    EXPECT_EQ(LoadTexture("image\\w.png", D3DFMT_R8G8B8), 1);
    EXPECT_EQ(texture_, nullptr);
    EXPECT_EQ(ErrorLog(), "テクスチャ作成失敗 (W=3,H=2,F=20)\n");
}

TEST_F(ImageTest, Nibble4RoundsToTheNearestStep)
{
    const std::pair<int, int> cases[] = {{0, 0}, {8, 0}, {9, 1}, {25, 1}, {26, 2}, {230, 14}, {246, 14}, {247, 15}, {255, 15}};
    for (auto [v, n] : cases)
        EXPECT_EQ(Nibble4[v], n) << v;
}

TEST_F(ImageTest, FzlFallbackFindsTheFileByItsBaseName)
{
    WriteFzl("image/title.fzl", 2, 1, {0xFF0000FF, 0x80FF0000});
    WriteFzl("image/noext.fzl", 1, 1, {0xFF00FF00});
    const char* names[] = {"image\\title.png", "image\\title.FZL", "image\\title.fzl", "image\\noext"};
    for (const char* name : names) {
        ASSERT_EQ(LoadTexture(name), 0) << name;
        D3DSURFACE_DESC desc;
        texture_->GetLevelDesc(0, &desc);
        EXPECT_EQ(Texel32(texture_, 0, 0), std::string(name) == "image\\noext" ? 0xFF00FF00u : 0xFF0000FFu) << name;
    }
    EXPECT_EQ(Texel32(texture_, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(ErrorLog(), "");
    // A name ending in .FZL is read as FZL even when a PNG of that name exists.
    ASSERT_TRUE(WritePng("image/title.FZL", 1, 1, {0xFFFFFFFF}));
    ASSERT_EQ(LoadTexture("image\\title.FZL"), 0);
    EXPECT_EQ(Texel32(texture_, 0, 0), 0xFF0000FFu);
}

TEST_F(ImageTest, MissingImagesGiveTheirMessages)
{
    EXPECT_EQ(LoadTexture("image\\title.png"), 1);
    EXPECT_EQ(LoadSurface("image\\back.png"), 1);
    EXPECT_EQ(ErrorLog(), "TextureImage file:image\\title.png 読み込み失敗しました\n"
                          "SurfaceImage file:image\\back.png 読み込み失敗しました\n");
}

TEST_F(ImageTest, JpegNamedPngGoesToD3dxForTexturesAndToFzlForSurfaces)
{
    ASSERT_TRUE(WriteBytes("image/a.png", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9}));
    WriteFzl("image/a.fzl", 1, 1, {0xFF123456});
    EXPECT_EQ(LoadTexture("image\\a.png"), 1);
    EXPECT_EQ(ErrorLog(), "Texture:image\\a.png 読み込み失敗しました\n");
    ASSERT_EQ(LoadSurface("image\\a.png"), 0);
    EXPECT_EQ(Texel32(surface_, 0, 0), 0xFF123456u);
}

TEST_F(ImageTest, FzlAcceptsAnyFourthMagicByte)
{
    for (uint8_t fourth : {uint8_t{0}, uint8_t{'X'}, uint8_t{0xFF}}) {
        fzlwrite::Fields f = Fields(1, 1);
        f.fourth = fourth;
        WriteFzlRaw("image/m.fzl", f, {1, 2, 3, 4});
        ASSERT_EQ(LoadTexture("image\\m.fzl"), 0) << int(fourth);
        EXPECT_EQ(Texel32(texture_, 0, 0), 0x04030201u);
    }
}

TEST_F(ImageTest, ShortStreamLeavesTheRestTransparentBlack)
{
    // Blue, green and red planes of a 2 x 2 image; the alpha plane is missing.
    WriteFzlRaw("image/s.fzl", Fields(2, 2), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ASSERT_EQ(LoadTexture("image\\s.fzl"), 0);
    EXPECT_EQ(Texel32(texture_, 0, 0), 0x00090501u);
    EXPECT_EQ(Texel32(texture_, 1, 1), 0x000C0804u);
    WriteFzlRaw("image/s.fzl", Fields(2, 2), {1, 2});
    ASSERT_EQ(LoadTexture("image\\s.fzl"), 0);
    EXPECT_EQ(Texel32(texture_, 1, 0), 0x00000002u);
    EXPECT_EQ(Texel32(texture_, 0, 1), 0u);
}

// Damaged or hostile files: each refusal is the load failure with its message.
TEST_F(ImageTest, DamagedFzlFilesAreRefused)
{
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<uint8_t> content16(16, 0x7F);
    const Case cases[] = {
        {"header only", [] { ASSERT_TRUE(WriteBytes("image/d.fzl", fzlwrite::Header(Fields(2, 2)))); }},
        {"shorter than a header", [] { ASSERT_TRUE(WriteBytes("image/d.fzl", {'F', 'Z', 'L', 0, 1, 2})); }},
        {"wrong magic", [&] { auto f = Fields(2, 2); WriteFzlRaw("image/d.fzl", f, content16);
                              auto b = ReadBytes("image/d.fzl"); b[2] = 'X'; WriteBytes("image/d.fzl", b); }},
        {"long stream", [&] { auto c = content16; c.push_back(0); WriteFzlRaw("image/d.fzl", Fields(2, 2), c); }},
        {"bit depth 24", [&] { auto f = Fields(2, 2); f.bitDepth = 24; WriteFzlRaw("image/d.fzl", f, content16); }},
        {"dataSize too small", [&] { auto f = Fields(2, 2); f.dataSize = 8; WriteFzlRaw("image/d.fzl", f, {1, 2, 3, 4, 5, 6, 7, 8}); }},
        {"dataSize too large, stream shorter than the image",
         [&] { auto f = Fields(2, 2); f.dataSize = 64; WriteFzlRaw("image/d.fzl", f, std::vector<uint8_t>(15, 0x7F)); }},
        {"dataSize too large, stream longer than it",
         [&] { auto f = Fields(2, 2); f.dataSize = 20; WriteFzlRaw("image/d.fzl", f, std::vector<uint8_t>(21, 0x7F)); }},
        {"zero width", [&] { auto f = Fields(0, 2); f.dataSize = 0; WriteFzlRaw("image/d.fzl", f, content16); }},
        {"size overflows 32 bits", [&] { auto f = Fields(0x10000, 0x10000); f.dataSize = 0; WriteFzlRaw("image/d.fzl", f, content16); }},
        {"huge but consistent", [&] { auto f = Fields(8192, 8192); WriteFzlRaw("image/d.fzl", f, content16); }},
        {"cut-off stream", [&] { WriteFzlRaw("image/d.fzl", Fields(2, 2), content16);
                                 auto b = ReadBytes("image/d.fzl"); b.resize(b.size() - 3); WriteBytes("image/d.fzl", b); }},
        {"damaged stream", [&] { WriteFzlRaw("image/d.fzl", Fields(2, 2), content16);
                                 auto b = ReadBytes("image/d.fzl"); b[66] ^= 0x55; b[67] ^= 0xAA; WriteBytes("image/d.fzl", b); }},
    };
    for (const Case& c : cases) {
        std::remove("error.log");
        c.write();
        EXPECT_EQ(LoadTexture("image\\d.png"), 1) << c.what;
        EXPECT_EQ(LoadSurface("image\\d.png"), 1) << c.what;
        EXPECT_EQ(ErrorLog(), "TextureImage file:image\\d.png 読み込み失敗しました\n"
                              "SurfaceImage file:image\\d.png 読み込み失敗しました\n")
            << c.what;
    }
}

// A header that cannot be right is refused before a texture of the size it
// claims is made: a few bytes on disk must not cost the largest texture.
TEST_F(ImageTest, BadFzlHeaderIsRefusedBeforeAnyTextureIsMade)
{
    const std::vector<uint8_t> content16(16, 0x7F);
    struct Case {
        const char* what;
        fzlwrite::Fields fields;
    };
    fzlwrite::Fields zeroWidth = Fields(0, 2), mismatch = Fields(2, 2);
    mismatch.dataSize = 12;
    const Case cases[] = {
        {"huge but consistent", Fields(2048, 2048)}, {"zero width", zeroWidth}, {"dataSize below the image", mismatch}};
    for (const Case& c : cases) {
        std::remove("error.log");
        WriteFzlRaw("image/h.fzl", c.fields, content16);
        EXPECT_EQ(LoadTexture("image\\h.png"), 1) << c.what;
        EXPECT_EQ(texture_, nullptr) << c.what;
        EXPECT_EQ(device_->LiveTextures(), 0) << c.what;
        EXPECT_EQ(ErrorLog(), "TextureImage file:image\\h.png 読み込み失敗しました\n") << c.what;
    }
}

TEST_F(ImageTest, TextureRoundedUpByTheDeviceIsRefused)
{
    fake::Reset(); // a device that wants powers of two
    dev_->Release();
    d3d_->Release();
    fake::config().adapters[0].caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &dev_), D3D_OK);
    device_ = static_cast<FakeDevice*>(dev_);
    InitImagePool(dev_, D3DFMT_A8R8G8B8);
    WriteFzl("image/odd.fzl", 3, 3, std::vector<uint32_t>(9, 0xFFFFFFFF));
    EXPECT_EQ(LoadTexture("image\\odd.png"), 1);
    EXPECT_EQ(ErrorLog(), "TextureImage file:image\\odd.png 読み込み失敗しました\n");
    ASSERT_NE(texture_, nullptr); // made before the failure: the caller releases it
    // A PNG keeps its own pixels 1:1 in the corner of the larger texture.
    ASSERT_TRUE(WritePng("image/odd.png", 3, 3, std::vector<uint32_t>(9, 0xFF405060)));
    ASSERT_EQ(LoadPoolImage(1, "image\\odd.png", 1), 0);
    EXPECT_EQ(imagePool[1].width, 4u);
    EXPECT_EQ(Texel32(imagePool[1].texture, 2, 2), 0xFF405060u);
    EXPECT_EQ(Texel32(imagePool[1].texture, 3, 3), 0u);
}

TEST_F(ImageTest, PngSizeHeaderAndShortFiles)
{
    std::vector<uint32_t> px(5 * 3, 0xFF000000);
    ASSERT_TRUE(WritePng("image/p.png", 5, 3, px));
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(ReadPngSize("image\\p.png", &w, &h));
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    std::vector<uint8_t> bytes = ReadBytes("image/p.png");
    bytes.resize(23);
    ASSERT_TRUE(WriteBytes("image/short.png", bytes));
    EXPECT_FALSE(ReadPngSize("image\\short.png", &w, &h));
    EXPECT_EQ(LoadSurface("image\\short.png"), 1);
    EXPECT_EQ(LoadTexture("image\\short.png"), 1);
    EXPECT_FALSE(ReadPngSize("image\\none.png", &w, &h));
}

TEST_F(ImageTest, PngThatLiesAboutItsSizeIsRefused)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePng("image/p.png", 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF)));
    bytes = ReadBytes("image/p.png");
    // A header claiming 100000 x 100000 (the checksum no longer matches).
    bytes[16] = 0, bytes[17] = 1, bytes[18] = 0x86, bytes[19] = 0xA0;
    bytes[20] = 0, bytes[21] = 1, bytes[22] = 0x86, bytes[23] = 0xA0;
    ASSERT_TRUE(WriteBytes("image/lie.png", bytes));
    EXPECT_EQ(LoadSurface("image\\lie.png"), 1);
    EXPECT_EQ(LoadTexture("image\\lie.png"), 1);
    // A size the surfaces could take, claimed by a file far too small to hold
    // it: refused before a surface of that size is made.
    bytes[16] = 0, bytes[17] = 0, bytes[18] = 0x20, bytes[19] = 0;
    bytes[20] = 0, bytes[21] = 0, bytes[22] = 0x20, bytes[23] = 0;
    ASSERT_TRUE(WriteBytes("image/lie2.png", bytes));
    EXPECT_EQ(LoadSurface("image\\lie2.png"), 1);
    EXPECT_EQ(surface_, nullptr);
    // A PNG cut off in its image data.
    bytes = ReadBytes("image/p.png");
    bytes.resize(bytes.size() - 20);
    ASSERT_TRUE(WriteBytes("image/cut.png", bytes));
    EXPECT_EQ(LoadSurface("image\\cut.png"), 1);
    EXPECT_EQ(LoadTexture("image\\cut.png"), 1);
    EXPECT_EQ(ErrorLog(), "SurfaceImage file:image\\lie.png サーフェイスに読み込めません\n"
                          "Texture:image\\lie.png 読み込み失敗しました\n"
                          "SurfaceImage file:image\\lie2.png サーフェイスに読み込めません\n"
                          "SurfaceImage file:image\\cut.png サーフェイスに読み込めません\n"
                          "Texture:image\\cut.png 読み込み失敗しました\n");
}

// A changed byte in the image data is caught by the chunk's CRC wherever it
// lies: in the compressed pixels or in zlib's own checksum at their end
// (which the decoder leaves to the CRC).
TEST_F(ImageTest, PngWithAChangedByteInItsImageDataIsRefused)
{
    std::vector<uint32_t> px(16 * 16);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ASSERT_TRUE(WritePng("image/p.png", 16, 16, px));
    const std::vector<uint8_t> good = ReadBytes("image/p.png");
    // The first IDAT chunk: its length, then "IDAT", its data and its CRC.
    size_t at = 8, length = 0;
    while (at + 8 <= good.size()) {
        length = size_t{good[at]} << 24 | size_t{good[at + 1]} << 16 | size_t{good[at + 2]} << 8 | good[at + 3];
        if (std::memcmp(&good[at + 4], "IDAT", 4) == 0)
            break;
        at += 12 + length;
    }
    ASSERT_LT(at + 12 + length, good.size());
    ASSERT_GT(length, 6u);
    const size_t data = at + 8;
    const struct {
        const char* what;
        size_t offset;
    } cases[] = {{"compressed pixels", data + length / 2}, {"zlib's checksum", data + length - 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] ^= 0x10;
        ASSERT_TRUE(WriteBytes("image/bad.png", bytes));
        EXPECT_EQ(LoadTexture("image\\bad.png"), 1) << c.what;
        EXPECT_EQ(LoadSurface("image\\bad.png"), 1) << c.what;
    }
    EXPECT_EQ(LoadTexture("image\\p.png"), 0);
}

// Every colour type and bit depth libpng expands becomes the same ARGB.
TEST_F(ImageTest, PngColourTypesAndDepthsConvertToArgb)
{
    struct Case {
        const char* what;
        RawPng png;
        uint32_t expected0, expected1;
    };
    const Case cases[] = {
        {"grey 1 bit", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {{0x40}}, {}, {}}, 0xFF000000, 0xFFFFFFFF},
        {"grey 8 bit", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0x10, 0xF0}}, {}, {}}, 0xFF101010, 0xFFF0F0F0},
        {"grey alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x10, 0x80, 0xF0, 0xFF}}, {}, {}}, 0x80101010, 0xFFF0F0F0},
        {"rgb 16 bit", {2, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0, 0x34, 0, 0x56, 0, 0xFF, 0xFF, 0, 0, 0x80, 0}}, {}, {}},
         0xFF123456, 0xFFFF0080},
        {"palette with tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01}}, {1, 2, 3, 200, 100, 50}, {0x00}}, 0x00010203,
         0xFFC86432},
        {"rgba 8 bit", {2, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, {}}, 0x04010203, 0x08050607},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteRawPng("image/t.png", c.png)) << c.what;
        ASSERT_EQ(LoadTexture("image\\t.png"), 0) << c.what;
        EXPECT_EQ(Texel32(texture_, 0, 0), c.expected0) << c.what;
        EXPECT_EQ(Texel32(texture_, 1, 0), c.expected1) << c.what;
        ASSERT_EQ(LoadSurface("image\\t.png"), 0) << c.what;
        EXPECT_EQ(Texel32(surface_, 1, 0), c.expected1) << c.what;
    }
}

TEST_F(ImageTest, PoolSlotsReloadAndEmpty)
{
    ASSERT_TRUE(WritePng("image/a.png", 8, 4, std::vector<uint32_t>(32, 0xFFFFFFFF)));
    ASSERT_EQ(LoadPoolImage(3, "image\\a.png", 1), 0);
    EXPECT_EQ(imagePool[3].width, 8u);
    EXPECT_EQ(imagePool[3].height, 4u);
    ASSERT_EQ(LoadPoolImage(3, "image\\a.png", 1), 0);
    EXPECT_EQ(device_->LiveTextures(), 1); // the first texture was released
    EXPECT_EQ(LoadPoolImage(3, "image\\missing.png", 1), 1);
    EXPECT_EQ(imagePool[3].texture, nullptr);
    EXPECT_EQ(imagePool[3].width, 0u);
    EXPECT_EQ(imagePool[3].height, 0u);
    EXPECT_EQ(device_->LiveTextures(), 0);
}

TEST_F(ImageTest, LargePictureTileCountsAndEdgeTiles)
{
    struct Case {
        UINT w, h, columns, rows;
    };
    const Case cases[] = {{640, 480, 10, 8}, {100, 70, 2, 2}, {64, 64, 1, 1}, {65, 1, 2, 1}};
    for (const Case& c : cases) {
        std::vector<uint32_t> px(c.w * c.h);
        for (UINT y = 0; y < c.h; ++y)
            for (UINT x = 0; x < c.w; ++x)
                px[y * c.w + x] = TexelId(x, y);
        ASSERT_TRUE(WritePng("image/big.png", c.w, c.h, px));
        ASSERT_EQ(LoadLargeImage(2, "image\\big.png"), 0);
        const LargeImage& li = largeImages[2];
        EXPECT_EQ(li.columns, c.columns) << c.w;
        EXPECT_EQ(li.rows, c.rows) << c.w;
        EXPECT_EQ(li.tileSize, 64);
        // The last tile holds the picture's corner in its top-left, nothing else.
        IDirect3DTexture8* last = li.tiles[c.columns * c.rows - 1];
        const UINT ex = c.w - (c.columns - 1) * 64, ey = c.h - (c.rows - 1) * 64;
        EXPECT_EQ(Texel32(last, ex - 1, ey - 1), TexelId(c.w - 1, c.h - 1)) << c.w;
        if (ex < 64) {
            EXPECT_EQ(Texel32(last, ex, 0), 0u) << c.w;
        }
        if (ey < 64) {
            EXPECT_EQ(Texel32(last, 0, ey), 0u) << c.w;
        }
    }
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(ImageTest, LargePictureDrawnWholeMapsTexelsOntoPixels)
{
    std::vector<uint32_t> px(640 * 480);
    for (UINT y = 0; y < 480; ++y)
        for (UINT x = 0; x < 640; ++x)
            px[y * 640 + x] = TexelId(x, y);
    ASSERT_TRUE(WritePng("image/back.png", 640, 480, px));
    ASSERT_EQ(LoadLargeImage(1, "image\\back.png"), 0);
    DrawLargeImage(1, 0, 0);
    EXPECT_EQ(device_->Draws().size(), 80u);
    for (UINT y = 0; y < 480; ++y)
        for (UINT x = 0; x < 640; ++x)
            ASSERT_EQ(Pixel(x, y), px[y * 640 + x]) << x << "," << y;
    // At half size, no seams: every pixel of the 320 x 240 area is drawn.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1, 0);
    DrawLargeImageTransformed(1, 0, 0, 0.5f, 0.5f, 0xFFFFFFFF, 0);
    for (UINT y = 0; y < 240; ++y)
        for (UINT x = 0; x < 320; ++x)
            ASSERT_EQ(Pixel(x, y), TexelId(2 * x + 1, 2 * y + 1)) << x << "," << y;
    EXPECT_EQ(Pixel(320, 10), 0u);
}

TEST_F(ImageTest, LargePictureInSixteenBitsKeepsExactColours)
{
    InitLargeImages(dev_, D3DFMT_A4R4G4B4);
    // Channels that are multiples of 17 fit 4 bits exactly; dithering must not touch them.
    ASSERT_TRUE(WritePng("image/flat.png", 70, 10, std::vector<uint32_t>(700, 0xFF1122EE)));
    ASSERT_EQ(LoadLargeImage(4, "image\\flat.png"), 0);
    for (UINT x = 0; x < 6; ++x)
        EXPECT_EQ(Texel16(largeImages[4].tiles[1], x, 9), 0xF12E);
    // A channel between two steps is dithered: the tile's average stays near it.
    ASSERT_TRUE(WritePng("image/mid.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFF888888)));
    ASSERT_EQ(LoadLargeImage(4, "image\\mid.png"), 0);
    double sum = 0;
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x)
            sum += (Texel16(largeImages[4].tiles[0], x, y) >> 8 & 15) * 17;
    EXPECT_NEAR(sum / 4096, 0x88, 2.0);
}

// A tile that could not be made is skipped in copying and drawing; the tiles
// around it still show their part of the picture.
// Colours between two 4-bit steps (0x80 lies between 0x77 and 0x88, 0x40
// between 0x33 and 0x44, 0xC8 between 0xBB and 0xCC): the tile mixes the two
// steps around each so its average stays at the colour, where truncating or
// rounding every pixel alike would move it by 4 to 13.
TEST_F(ImageTest, LargePictureInSixteenBitsDithersColoursBetweenSteps)
{
    InitLargeImages(dev_, D3DFMT_A4R4G4B4);
    const uint32_t colours[] = {0xFF8040C8, 0xFFC88040, 0xFF40C880};
    for (uint32_t colour : colours) {
        ASSERT_TRUE(WritePng("image/between.png", 64, 64, std::vector<uint32_t>(64 * 64, colour)));
        ASSERT_EQ(LoadLargeImage(4, "image\\between.png"), 0);
        for (int shift : {16, 8, 0}) {
            double sum = 0;
            for (UINT y = 0; y < 64; ++y)
                for (UINT x = 0; x < 64; ++x)
                    sum += (Texel16(largeImages[4].tiles[0], x, y) >> (shift / 2) & 15) * 17;
            EXPECT_NEAR(sum / 4096, colour >> shift & 0xFF, 2.0) << std::hex << colour << " channel at " << shift;
        }
    }
}

TEST_F(ImageTest, LargePictureWithoutATileDrawsTheOthers)
{
    std::vector<uint32_t> px(128 * 64);
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 128; ++x)
            px[y * 128 + x] = TexelId(x, y);
    ASSERT_TRUE(WritePng("image/two.png", 128, 64, px));
    IDirect3DSurface8* source = nullptr;
    ASSERT_EQ(LoadSurfaceImage(dev_, "image\\two.png", &source, D3DFMT_A8R8G8B8), 0);
    for (int missing = 0; missing < 2; ++missing) {
        LargeImage image;
        image.CreateTiles(dev_, 128, 64, D3DFMT_A8R8G8B8);
        ASSERT_EQ(image.columns, 2u);
        image.tiles[missing]->Release(); // as if its creation had failed
        image.tiles[missing] = nullptr;
        image.CopyTiles(source);
        device_->ClearDraws();
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        image.DrawPicture(dev_, 0, 0);
        ASSERT_EQ(device_->Draws().size(), 1u) << missing;
        const UINT shown = missing == 0 ? 64 : 0, hidden = missing == 0 ? 0 : 64;
        EXPECT_EQ(Pixel(shown, 0), TexelId(shown, 0)) << missing;
        EXPECT_EQ(Pixel(shown + 63, 63), TexelId(shown + 63, 63)) << missing;
        EXPECT_EQ(Pixel(hidden + 5, 5), 0xFF000000u) << missing;
    }
    source->Release();
}

TEST_F(ImageTest, MissingLargePictureEmptiesTheSlot)
{
    ASSERT_TRUE(WritePng("image/a.png", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF)));
    ASSERT_EQ(LoadLargeImage(1, "image\\a.png"), 0);
    EXPECT_EQ(LoadLargeImage(1, "image\\gone.png"), 1);
    EXPECT_EQ(largeImages[1].tiles, nullptr);
    EXPECT_EQ(largeImages[1].columns, 0u);
    EXPECT_EQ(ErrorLog(), "SurfaceImage file:image\\gone.png 読み込み失敗しました\n"
                          "LargeTexture file:image\\gone.png 読み込みに失敗したのでスキップ\n");
    DrawLargeImage(1, 0, 0);
    EXPECT_TRUE(device_->Draws().empty());
}

// Pictures decoded ahead by the prefetch worker load exactly as the files read
// at their loading: the same result, pixels and messages for good pictures,
// damaged ones, a JPEG named .png, a folder named like a picture and a missing
// file; whether the worker has finished, is busy or has not reached a file yet.
class PrefetchTest : public ImageTest {
protected:
    struct Load {
        const char* name;
        bool surface;
    };
    // The loads in this order; the worker gets the same names.
    std::vector<Load> loads_;

    void SetUp() override
    {
        ImageTest::SetUp();
        ImagePrefetchStop();
        std::vector<uint32_t> px(37 * 23);
        for (UINT i = 0; i < px.size(); ++i)
            px[i] = TexelId(i % 37, i / 37) & (i % 3 == 0 ? 0x80FFFFFFu : 0xFFFFFFFFu);
        ASSERT_TRUE(WritePng("image/big.png", 37, 23, px));
        ASSERT_TRUE(WriteRawPng("image/pal.png", {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01}}, {1, 2, 3, 200, 100, 50}, {0x00}}));
        std::vector<uint8_t> cut = ReadBytes("image/big.png");
        cut.resize(cut.size() - 40);
        ASSERT_TRUE(WriteBytes("image/cut.png", cut));
        ASSERT_TRUE(WriteBytes("image/jpeg.png", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0,
                                                  1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9}));
        ASSERT_TRUE(std::filesystem::create_directory("image/dir.png"));
        WriteFzl("image/dir.fzl", 1, 1, {0xFF123456});
        loads_ = {{"image\\big.png", false}, {"image\\big.png", true},   {"image\\pal.png", false},
                  {"image\\cut.png", false}, {"image\\cut.png", true},   {"image\\jpeg.png", false},
                  {"image\\dir.png", false}, {"image\\none.png", false}, {"image\\none.png", true}};
    }
    void TearDown() override
    {
        ImagePrefetchStop();
        WinPathSetImageLanguage(nullptr);
        ImageTest::TearDown();
    }

    void Prefetch()
    {
        std::vector<const char*> names;
        for (const Load& l : loads_)
            names.push_back(l.name);
        ImagePrefetchStart(names.data(), names.size());
    }

    // What each load gives: its result, size and every texel; then the
    // messages it wrote.
    std::vector<std::string> LoadAll()
    {
        const std::string logBefore = ErrorLog();
        std::vector<std::string> out;
        for (const Load& l : loads_) {
            const int result = l.surface ? LoadSurface(l.name) : LoadTexture(l.name);
            std::string seen = std::string(l.name) + (l.surface ? " surface " : " texture ") + std::to_string(result);
            IDirect3DSurface8* s = surface_;
            if (texture_ != nullptr)
                texture_->GetSurfaceLevel(0, &s);
            if (s != nullptr) {
                D3DSURFACE_DESC desc;
                s->GetDesc(&desc);
                seen += " " + std::to_string(desc.Width) + "x" + std::to_string(desc.Height);
                for (UINT y = 0; y < desc.Height; ++y)
                    for (UINT x = 0; x < desc.Width; ++x)
                        seen += " " + std::to_string(Texel32(s, x, y));
                if (texture_ != nullptr)
                    s->Release();
            }
            out.push_back(seen);
        }
        out.push_back(ErrorLog().substr(logBefore.size()));
        return out;
    }
};

TEST_F(PrefetchTest, PicturesLoadTheSameWhetherDecodedAheadOrNot)
{
    const std::vector<std::string> serial = LoadAll();
    ASSERT_EQ(ImagePrefetchServed(), 0u);
    EXPECT_NE(serial.back().find("Texture:image\\cut.png"), std::string::npos) << serial.back();
    EXPECT_NE(serial.back().find("Texture:image\\jpeg.png"), std::string::npos) << serial.back();

    // Every result ready before the loads ask.
    Prefetch();
    ImagePrefetchFinish();
    const std::vector<std::string> ahead = LoadAll();
    for (size_t i = 0; i < serial.size(); ++i)
        EXPECT_EQ(ahead[i], serial[i]) << (i < loads_.size() ? loads_[i].name : "messages");
    // Served: the picture twice, the palette picture, the cut picture twice and
    // the JPEG; the folder and the missing file never reach the decoder.
    EXPECT_EQ(ImagePrefetchServed(), 6u);

    // The loads racing the worker: taken, waited for, or read by the loader.
    for (int round = 0; round < 3; ++round) {
        ImagePrefetchStop();
        Prefetch();
        const std::vector<std::string> racing = LoadAll();
        for (size_t i = 0; i < serial.size(); ++i)
            EXPECT_EQ(racing[i], serial[i]) << (i < loads_.size() ? loads_[i].name : "messages") << " round " << round;
    }
}

// A name that stands for another file by the time it is loaded (the player's
// language folder was set in between) loads that file, not the one decoded.
TEST_F(PrefetchTest, ANameThatNowMeansAnotherFileIsReadAgain)
{
    ASSERT_TRUE(std::filesystem::create_directory("image/en"));
    ASSERT_TRUE(WritePng("image/en/pal.png", 1, 1, {0xFF0A0B0C}));
    const char* name = "image\\pal.png";
    ImagePrefetchStart(&name, 1);
    ImagePrefetchFinish();
    WinPathSetImageLanguage("en");
    ASSERT_EQ(LoadTexture(name), 0);
    EXPECT_EQ(Texel32(texture_, 0, 0), 0xFF0A0B0Cu);
    EXPECT_EQ(ImagePrefetchServed(), 0u);
}
