// The lost and resettable states of the real device (platform/sdl) under a real
// window: what the game's device-loss recovery relies on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "d3d8.h"
#include "sdl_internal.h"

namespace {

D3DPRESENT_PARAMETERS Params(BOOL windowed)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.Windowed = windowed;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    return pp;
}

} // namespace

// F4 handled just as the window loses focus: the switch to full screen fails,
// and the device must then report itself lost (not carry on windowed while the
// game believes it is full screen) until the window is back, then be reset.
TEST(ShellSdlDevice, AFullScreenResetInTheBackgroundLeavesTheDeviceLostUntilFocusReturns)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "QzDeviceTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "QzDeviceTest", "device test", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS windowed = Params(TRUE);
    D3DPRESENT_PARAMETERS full = Params(FALSE);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &windowed, &device),
              D3D_OK);

    sdlplat::Window* w = sdlplat::MainWindow();
    ASSERT_NE(w, nullptr);
    w->focused = false;
    EXPECT_TRUE(FAILED(device->Reset(&full)));
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);

    w->focused = true;
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&full), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Reset(&windowed), D3D_OK);

    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    SDL_Quit();
}

// Where the 640x480 picture lands in a window or screen of any size: centred
// with its aspect kept; sharp scaling keeps to whole multiples where one fits,
// smooth scaling fills the larger side.
TEST(ShellSdlDevice, ThePictureIsScaledIntoTheWindowWithItsAspectKept)
{
    struct Case {
        int dw, dh;
        bool smooth;
        int x, y, w, h;
    };
    const Case cases[] = {
        {640, 480, false, 0, 0, 640, 480},     {640, 480, true, 0, 0, 640, 480},
        {1280, 960, false, 0, 0, 1280, 960},   {1280, 960, true, 0, 0, 1280, 960},
        {1920, 1080, false, 320, 60, 1280, 960}, {1920, 1080, true, 240, 0, 1440, 1080},
        {1000, 1000, false, 180, 260, 640, 480}, {1000, 1000, true, 0, 125, 1000, 750},
        {2000, 1500, false, 40, 30, 1920, 1440}, {500, 300, false, 50, 0, 400, 300},
        {320, 480, true, 0, 120, 320, 240},
    };
    for (const Case& c : cases) {
        int x, y, w, h;
        sdlplat::FitBackBuffer(c.dw, c.dh, c.smooth, &x, &y, &w, &h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.dw << "x" << c.dh << (c.smooth ? " smooth" : " sharp");
    }
}
