// Fixture of the drawing tests: temporary directory, fake device, image files.
#include "render_fixture.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_platform.h"
#include "gfx/bitmap_font.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "render/quad.h"

// The working directory is entered before anything else, so the "image" directory, the error log
// and every file the helpers write land inside it. The device must exist before the image pool,
// the large images and the fill routines are given it.
void RenderTest::SetUp()
{
    ASSERT_TRUE(dir_.Enter("qz_render"));
    std::filesystem::create_directory("image");
    fake::Reset();
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
    device_ = static_cast<FakeDevice*>(dev_);
    // The back buffer is cleared to opaque black so that Pixel reads a known background wherever
    // nothing was drawn.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    InitImagePool(dev_, D3DFMT_A8R8G8B8);
    InitLargeImages(dev_, D3DFMT_A8R8G8B8);
    SetFillDevice(dev_);
    BitmapFontReset();
}

// The pools are released before the textures the test made and before the device, so that the
// live-texture count below can reach zero.
void RenderTest::TearDown()
{
    ReleaseImagePool();
    ReleaseLargeImages();
    for (IDirect3DTexture8* t : textures_)
        t->Release();
    textures_.clear();
    if (dev_ != nullptr) {
        // Stage 0 is unbound before the count is taken, since a texture still set there may be
        // held by the device.
        dev_->SetTexture(0, nullptr);
        EXPECT_EQ(device_->LiveTextures(), 0) << "a texture was not released";
        dev_->Release();
    }
    if (d3d_ != nullptr)
        d3d_->Release();
    dir_.Leave();
}

// Each texture made here is recorded in textures_, so TearDown releases it and the test must not
// release it itself.
IDirect3DTexture8* RenderTest::MakeTexture(UINT w, UINT h, D3DFORMAT format,
                                           const std::function<uint32_t(UINT, UINT)>& texel)
{
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
    if (t == nullptr)
        return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            // Rows are addressed through Pitch and not through w times the texel size, because a
            // locked row may be longer than its texels.
            auto* row = static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch;
            const uint32_t c = texel(x, y);
            // For the 16-bit formats only the low 16 bits of the texel value are stored, low byte
            // first. For example, 0xF80F is stored as bytes 0F F8.
            if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4) {
                row[x * 2] = static_cast<uint8_t>(c);
                row[x * 2 + 1] = static_cast<uint8_t>(c >> 8);
            } else {
                // Every other format takes all four bytes of the value, in host byte order.
                std::memcpy(row + x * 4, &c, 4);
            }
        }
    t->UnlockRect(0);
    textures_.push_back(t);
    return t;
}

// If error.log does not exist, the result is an empty string.
std::string RenderTest::ErrorLog() const
{
    std::ifstream in("error.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each channel wraps at 256. For example, (1, 2) gives red 37, green 106 and blue 3, which is
// 0xFF256A03.
uint32_t TexelId(UINT x, UINT y) { return 0xFF000000u | ((x * 37u) & 0xFF) << 16 | ((y * 53u) & 0xFF) << 8 | ((x + y) & 0xFF); }

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WritePng(const std::string& path, UINT w, UINT h, const std::vector<uint32_t>& argb)
{
    RawPng png{w, h, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
    for (UINT y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (UINT x = 0; x < w; ++x) {
            const uint32_t c = argb[y * w + x];
            // ARGB is reordered into PNG's RGBA byte order. For example, 0x80112233 becomes the
            // bytes 11 22 33 80.
            row.insert(row.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        }
        png.rows.push_back(row);
    }
    return WriteRawPng(path, png);
}

bool WriteRawPng(const std::string& path, const RawPng& p)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // When libpng fails, it jumps back here, and the structures and the file are freed before
    // returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Bytes are taken three at a time, and a trailing partial triple is dropped. For example,
    // seven bytes give two palette entries.
    for (size_t i = 0; i + 2 < p.palette.size(); i += 3)
        palette.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!p.trns.empty())
        png_set_tRNS(png, info, p.trns.data(), static_cast<int>(p.trns.size()), nullptr);
    png_write_info(png, info);
    for (const auto& row : p.rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}
