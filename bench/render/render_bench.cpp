// Draws a stage-like frame through the real GL backend (four full-screen large
// pictures, sixty sprites, a hundred particle quads, twenty text lines) and
// prints frames per second, the process's CPU time per frame (every thread,
// the renderer's too) and draw calls per frame, the game's and GL's. The
// device takes the CPU drawing path on a software renderer; QUILZOLD_RENDERER=gl
// or =cpu chooses.
// Run under a display: `cmake --build build --target bench_render`.
#include <SDL.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3dx8.h"
#include "gfx/bitmap_font.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "sdl_d3d.h"

namespace {

// Registers a window class and opens a visible 640x480 window, then asks for a windowed device
// with a discarded 640x480 X8R8G8B8 back buffer. It returns null when the window or the Direct3D
// object is missing.
IDirect3DDevice8* CreateDevice(IDirect3D8** d3d)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "QzRenderBench";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "QzRenderBench", "render bench", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
    *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (hwnd == nullptr || *d3d == nullptr)
        return nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = hwnd;
    IDirect3DDevice8* device = nullptr;
    (*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
    return device;
}

// A texture filled by a simple pattern, with alpha so blending has work to do.
IDirect3DTexture8* PatternTexture(IDirect3DDevice8* device, UINT w, UINT h, uint32_t seed)
{
    IDirect3DTexture8* t = nullptr;
    if (FAILED(D3DXCreateTexture(device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t)))
        return nullptr;
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            // Alpha alternates between 0xFF and 0xA0 by the parity of x^y^seed. Red comes from
            // x*7+seed, green from y*5 and blue from seed. With x=1, y=0 and seed=1 the parity is
            // even, giving 0xA0080001.
            const uint32_t c = ((x ^ y ^ seed) & 1 ? 0xFF000000u : 0xA0000000u) | ((x * 7 + seed) & 255) << 16 |
                               ((y * 5) & 255) << 8 | (seed & 255);
            // Rows are addressed by Pitch, since a locked row may be wider than w*4 bytes.
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
    t->UnlockRect(0);
    return t;
}

// Fills a temporary 640x480 surface, copies it into the image's tiles and releases the surface.
void LoadPicture(IDirect3DDevice8* device, LargeImage* image, uint32_t seed)
{
    IDirect3DSurface8* s = nullptr;
    device->CreateImageSurface(640, 480, D3DFMT_A8R8G8B8, &s);
    D3DLOCKED_RECT lr;
    s->LockRect(&lr, nullptr, 0);
    for (UINT y = 0; y < 480; ++y)
        for (UINT x = 0; x < 640; ++x) {
            // Seed 0 gives the opaque bottom picture; the other three have alpha 0x60, so each
            // blends over the ones beneath. At x=10, seed 2 the red is 12.
            const uint32_t c = (seed == 0 ? 0xFF000000u : 0x60000000u) | ((x + seed) & 255) << 16 | (y & 255) << 8;
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
    s->UnlockRect();
    image->CreateTiles(device, 640, 480, D3DFMT_A8R8G8B8);
    image->CopyTiles(s);
    s->Release();
}

// Clears to opaque black, then layers four full-screen pictures, a 10x6 grid of sprites nudged by
// frame % 7, a hundred additive rotating quads that move with the frame, and twenty text lines,
// then presents.
void DrawFrame(IDirect3DDevice8* device, LargeImage* pictures, int frame)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    for (int i = 0; i < 4; ++i)
        pictures[i].DrawPicture(device, 0, 0);
    for (int i = 0; i < 60; ++i)
        DrawImageCell(0, static_cast<float>((i % 10) * 60 + frame % 7), static_cast<float>((i / 10) * 50 + 20), 64,
                      64, i % 4, i % 2, 0xFFFFFFFF, BlendAlpha);
    for (int i = 0; i < 100; ++i)
        DrawImageCellCentred(1, static_cast<float>((i * 37 + frame) % 640), static_cast<float>((i * 53) % 480), 16, 16,
                             0, 0, 1.5f, 1.5f, 0, 0, 0.1f * i, 0x80FFC080, BlendAdd);
    for (int i = 0; i < 20; ++i)
        BitmapFontDraw(2, 8, static_cast<float>(8 + i * 22), 0xFFFFFFFF, "00001234");
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The frame count is the first argument, 300 when none is given.
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "render_bench: no video: %s\n", SDL_GetError());
        return 1;
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = CreateDevice(&d3d);
    if (device == nullptr) {
        std::fprintf(stderr, "render_bench: no Direct3D device\n");
        return 1;
    }
    // The D3D8 device is the SDL backend's device, which carries the draw counters and the
    // read-back used below.
    auto* sdl = static_cast<sdlplat::SdlDevice*>(device);
    InitImagePool(device, D3DFMT_A8R8G8B8);
    imagePool[0].texture = PatternTexture(device, 256, 128, 1);
    imagePool[1].texture = PatternTexture(device, 16, 16, 2);
    imagePool[2].texture = PatternTexture(device, 96, 96, 3);
    BitmapFontReset();
    BitmapFontDefine(2, 2, 32, 63, 12, 24, 8);
    static LargeImage pictures[4];
    for (int i = 0; i < 4; ++i)
        LoadPicture(device, &pictures[i], static_cast<uint32_t>(i));

    // The warm-up frame stays outside the timing and the counter deltas, so texture uploads are
    // not counted per frame.
    DrawFrame(device, pictures, 0); // uploads every texture once
    const unsigned long d3d0 = sdl->D3dDrawCalls(), gl0 = sdl->GlDrawCalls();
    const auto start = std::chrono::steady_clock::now();
    // std::clock counts CPU time of the whole process, so renderer threads are included.
    const std::clock_t cpuStart = std::clock();
    for (int f = 1; f <= frames; ++f)
        DrawFrame(device, pictures, f);
    // Reading the picture back waits until GL has really drawn every frame.
    std::vector<DWORD> back(640 * 480);
    // Timing stops only after this read, so GL work still queued counts toward the frames.
    sdl->ReadBackBuffer(back.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames: %d in %.3f s\n", frames, seconds);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // A non-null Cpu() means the device took the CPU drawing path.
    std::printf("drawing path: %s\n", sdl->Cpu() != nullptr ? "CPU" : "GL");
    std::printf("frames per second: %.1f\n", frames / seconds);
    std::printf("CPU milliseconds per frame (all threads): %.2f\n", 1000.0 * cpuSeconds / frames);
    std::printf("Direct3D draw calls per frame: %.1f\n", static_cast<double>(sdl->D3dDrawCalls() - d3d0) / frames);
    std::printf("GL draw calls per frame: %.1f\n", static_cast<double>(sdl->GlDrawCalls() - gl0) / frames);

    // Pictures and pool textures are released before the device, and the device before the
    // Direct3D object.
    for (LargeImage& p : pictures)
        p.Release();
    ReleaseImagePool();
    device->Release();
    d3d->Release();
    SDL_Quit();
    return 0;
}
