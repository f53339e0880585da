// The real window with and without OpenGL, on a private Xvfb screen (an X
// server without DRI: GL there could only be Mesa's software renderer). CTest
// runs it as the game runs there (no GL loaded, the CPU path shows its frames
// through the window system's image, scaled where the window is not 640x480)
// and with QUILZOLD_RENDERER=gl (GL as on a GPU).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "d3d8.h"
#include "options.h"
#include "sdl_d3d.h"
#include "sdl_internal.h"

namespace {

bool GlAsked()
{
    const char* r = std::getenv("QUILZOLD_RENDERER");
    return r != nullptr && std::strcmp(r, "gl") == 0;
}

std::string Maps()
{
    std::ifstream in("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SdlWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "QzWindowGlTest";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "QzWindowGlTest", "window gl test", WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        pp_.BackBufferWidth = 640;
        pp_.BackBufferHeight = 480;
        pp_.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp_.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp_.Windowed = TRUE;
        pp_.hDeviceWindow = window_;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp_, &dev_),
                  D3D_OK);
        sdl_ = sdlplat::MainWindow()->sdl;
    }

    void TearDown() override
    {
        if (dev_ != nullptr)
            dev_->Release();
        if (d3d_ != nullptr)
            d3d_->Release();
    }

    // One-pixel columns and rows of colours: every pixel of a scaled picture
    // can be told from its neighbours.
    void DrawPattern()
    {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        std::vector<D3DRECT> columns, rows;
        for (LONG x = 1; x < 640; x += 3)
            columns.push_back({x, 0, x + 1, 480});
        for (LONG y = 2; y < 480; y += 5)
            rows.push_back({0, y, 640, y + 1});
        dev_->Clear(static_cast<DWORD>(columns.size()), columns.data(), D3DCLEAR_TARGET, 0xFFE0C040, 1.0f, 0);
        dev_->Clear(static_cast<DWORD>(rows.size()), rows.data(), D3DCLEAR_TARGET, 0xFF40A0F0, 1.0f, 0);
        frame_.assign(640 * 480, 0);
        static_cast<sdlplat::SdlDevice*>(dev_)->ReadBackBuffer(frame_.data());
    }

    void Resize(int w, int h)
    {
        SDL_SetWindowSize(sdl_, w, h);
        SDL_PumpEvents();
    }

    // The window's image after a Present: its size and its pixels (RGB).
    void Shown(int* w, int* h, std::vector<uint32_t>* pixels)
    {
        ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        SDL_Surface* s = SDL_GetWindowSurface(sdl_);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->format->BytesPerPixel, 4);
        *w = s->w;
        *h = s->h;
        pixels->resize(static_cast<size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
                (*pixels)[static_cast<size_t>(y) * s->w + x] = v & 0xFFFFFF;
            }
    }

    // Every pixel of a w x h image shows the frame at scale k from (x0, y0),
    // black elsewhere. Returns the number of pixels that do not.
    int Mismatches(const std::vector<uint32_t>& shown, int w, int h, int x0, int y0, int k) const
    {
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int fx = x - x0, fy = y - y0;
                const bool inside = fx >= 0 && fy >= 0 && fx < 640 * k && fy < 480 * k;
                const uint32_t want = inside ? frame_[static_cast<size_t>(fy / k) * 640 + fx / k] & 0xFFFFFF : 0;
                bad += shown[static_cast<size_t>(y) * w + x] != want ? 1 : 0;
            }
        return bad;
    }

    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    D3DPRESENT_PARAMETERS pp_{};
    SDL_Window* sdl_ = nullptr;
    std::vector<DWORD> frame_;
};

TEST_F(SdlWindowGlTest, GlIsLoadedOnlyWhereItMayDraw)
{
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    D3DCAPS8 caps{};
    ASSERT_EQ(dev_->GetDeviceCaps(&caps), D3D_OK);
    const auto* device = static_cast<sdlplat::SdlDevice*>(dev_);
    const std::string maps = Maps();
    if (GlAsked()) {
        EXPECT_NE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_OPENGL, 0u);
        EXPECT_EQ(std::strncmp(id.Driver, "OpenGL ", 7), 0) << id.Driver;
        EXPECT_EQ(device->Cpu(), nullptr);
        EXPECT_NE(maps.find("_dri.so"), std::string::npos) << "the GL driver is loaded";
        return;
    }
    // No DRI here: GL would be software, so it is not loaded at all.
    EXPECT_EQ(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_OPENGL, 0u);
    EXPECT_EQ(sdlplat::GlContext(), nullptr);
    EXPECT_STREQ(id.Driver, "x11 window image");
    EXPECT_STREQ(id.Description, "CPU rasteriser (GL not loaded: no direct rendering on this X server)");
    EXPECT_EQ(caps.MaxTextureWidth, 8192u);
    EXPECT_EQ(caps.MaxTextureHeight, 8192u);
    EXPECT_EQ(caps.DevCaps & (D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT), 0u);
    EXPECT_NE(device->Cpu(), nullptr);
    for (const char* lib : {"_dri.so", "libGLX", "libGL.so", "libEGL", "libLLVM"})
        EXPECT_EQ(maps.find(lib), std::string::npos) << lib << " is loaded";
}

// Without GL the CPU path shows the frame in any window and in full screen:
// 1:1, in whole multiples (sharp), blended (smooth), letterboxed in black.
TEST_F(SdlWindowGlTest, WithoutGlEveryWindowSizeAndFullScreenShowsTheFrame)
{
    ASSERT_FALSE(GlAsked()) << "the GL path shows its frames through GL";
    DrawPattern();
    int w = 0, h = 0;
    std::vector<uint32_t> shown;
    Shown(&w, &h, &shown);
    ASSERT_EQ(w, 640);
    EXPECT_EQ(Mismatches(shown, w, h, 0, 0, 1), 0) << "1:1";

    struct Case {
        int w, h;     // the window
        int x, y, k;  // where the picture goes, at which scale
    };
    const Case cases[] = {{1280, 960, 0, 0, 2}, {1000, 700, 180, 110, 1}, {1920, 1000, 320, 20, 2},
                          {641, 481, 0, 0, 1}};
    for (const Case& c : cases) {
        Resize(c.w, c.h);
        DrawPattern();
        Shown(&w, &h, &shown);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        EXPECT_EQ(Mismatches(shown, w, h, c.x, c.y, c.k), 0) << c.w << "x" << c.h;
    }

    // Smaller than the picture: every pixel of the window is one of the
    // picture's (nearest), the corners the corners' own.
    Resize(400, 300);
    DrawPattern();
    Shown(&w, &h, &shown);
    ASSERT_EQ(w, 400);
    EXPECT_EQ(shown[0], frame_[0] & 0xFFFFFF);
    EXPECT_EQ(shown[static_cast<size_t>(299) * 400 + 399], frame_[640 * 480 - 1] & 0xFFFFFF);
    for (uint32_t v : shown)
        ASSERT_TRUE(v == 0x102030u || v == 0xE0C040u || v == 0x40A0F0u) << std::hex << v;

    // Smooth: neighbours blend (a column's edge is neither colour).
    const_cast<Options&>(OptionsForThisRun()).smooth = 1;
    Resize(1280, 960);
    DrawPattern();
    Shown(&w, &h, &shown);
    int blended = 0;
    for (uint32_t v : shown)
        blended += v != 0x102030u && v != 0xE0C040u && v != 0x40A0F0u ? 1 : 0;
    EXPECT_GT(blended, 1280 * 960 / 4);
    // Back to sharp in a window of the same size: the smooth picture filled
    // more of it, the bars are black again.
    Resize(1000, 700);
    DrawPattern();
    Shown(&w, &h, &shown);
    const_cast<Options&>(OptionsForThisRun()).smooth = 0;
    Shown(&w, &h, &shown);
    EXPECT_EQ(Mismatches(shown, w, h, 180, 110, 1), 0) << "sharp after smooth";

    // Full screen on this screen (1280x1024, no window manager): the picture
    // at twice its size between black bars of 32 rows.
    D3DPRESENT_PARAMETERS full = pp_;
    full.Windowed = FALSE;
    full.FullScreen_RefreshRateInHz = 60;
    ASSERT_EQ(dev_->Reset(&full), D3D_OK);
    SDL_PumpEvents();
    DrawPattern();
    Shown(&w, &h, &shown);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 1024);
    EXPECT_EQ(Mismatches(shown, w, h, 0, 32, 2), 0) << "full screen";
    ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
}

} // namespace
