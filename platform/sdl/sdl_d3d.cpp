// The Direct3D 8 object and device on OpenGL: one adapter that describes the
// GL renderer, 640x480 modes at the desktop's rate, a framebuffer-object back
// buffer, and the lost/resettable states of a full-screen device.
#include "sdl_d3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "gl_choice.h"
#include "mem_texture.h"
#include "pause_picture.h"
#include "sdl_internal.h"

namespace sdlplat {

namespace {

SDL_GLContext context = nullptr;
// Set by PresentNextAsPausePicture, taken by the next Present.
bool nextPresentIsPause = false;
bool contextIsEs = false;
GlAdapterInfo adapterInfo;
// Set once the adapter is described by a window without GL (no context).
bool cpuAdapter = false;

bool CreateContext(SDL_Window* window)
{
    // GL 3.3 core first; OpenGL ES 3.0 where that is all there is.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context = SDL_GL_CreateContext(window);
    contextIsEs = false;
    if (context == nullptr) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        context = SDL_GL_CreateContext(window);
        contextIsEs = true;
    }
    if (context == nullptr)
        return false;
    const char* missing = nullptr;
    if (!gl::Load(&missing)) {
        fprintf(stderr, "quilzold: OpenGL function %s is missing\n", missing);
        SDL_GL_DeleteContext(context);
        context = nullptr;
        return false;
    }
    return true;
}

bool IsSoftwareRenderer(const char* renderer)
{
    return std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr ||
           std::strstr(renderer, "SWR") != nullptr || std::strstr(renderer, "Software") != nullptr;
}

// The caps of what this backend really does on this renderer: the devices'
// drawing, with transform and lighting in hardware (no lighting at all: there
// is nothing to do) and rasterisation too unless the renderer is software.
D3DCAPS8 ReadCaps(const char* renderer)
{
    GLint maxSize = 0;
    gl::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    DWORD hardware = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    if (!IsSoftwareRenderer(renderer))
        hardware |= D3DDEVCAPS_HWRASTERIZATION;
    return qzplat::DrawingCaps(static_cast<DWORD>(maxSize), hardware);
}

// There is no mode switch: full screen covers the desktop at its own rate. A
// rate the game does not look for is reported as the adapter default (0).
UINT ReportedRefreshRate(int desktopRate)
{
    return desktopRate == 60 || desktopRate == 75 || desktopRate == 85 ? static_cast<UINT>(desktopRate) : 0;
}

D3DDISPLAYMODE DesktopMode()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(EnsureSdlWindow());
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) {
        mode.w = 640;
        mode.h = 480;
        mode.refresh_rate = 0;
    }
    return {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), ReportedRefreshRate(mode.refresh_rate),
            D3DFMT_X8R8G8B8};
}

void ReadAdapterInfo()
{
    const char* version = reinterpret_cast<const char*>(gl::glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(gl::glGetString(GL_RENDERER));
    snprintf(adapterInfo.driver, sizeof adapterInfo.driver, "OpenGL %s", version != nullptr ? version : "");
    snprintf(adapterInfo.description, sizeof adapterInfo.description, "%s", renderer != nullptr ? renderer : "");
    adapterInfo.desktop = DesktopMode();
    adapterInfo.caps = ReadCaps(adapterInfo.description);
}

// The adapter of a window made without GL: the CPU drawing path, its frames
// shown through the window system's image, textures as large as the device's
// copies may be, nothing done in hardware. Why GL was not loaded is part of
// the description (d3dinfo.log shows it).
void ReadCpuAdapterInfo(const char* reason)
{
    const char* video = SDL_GetCurrentVideoDriver();
    snprintf(adapterInfo.driver, sizeof adapterInfo.driver, "%s window image", video != nullptr ? video : "SDL");
    snprintf(adapterInfo.description, sizeof adapterInfo.description, "CPU rasteriser (GL not loaded: %s)", reason);
    adapterInfo.desktop = DesktopMode();
    adapterInfo.caps = qzplat::DrawingCaps(memtex::kMaxDimension, 0);
}

class SdlDirect3D : public qzplat::SingleAdapterDirect3D {
public:
    SdlDirect3D() : SingleAdapterDirect3D(adapterInfo) {}

protected:
    IDirect3DDevice8* NewDevice(const D3DPRESENT_PARAMETERS& params) override
    {
        auto* d = new SdlDevice(params);
        if (!d->Ok()) {
            d->Release();
            return nullptr;
        }
        return d;
    }
};

// The reference copy is cleared as the GL back buffer is: whole or by rectangles.
void ClearReference(std::vector<uint32_t>& target, DWORD count, const D3DRECT* rects, D3DCOLOR color)
{
    if (count == 0 || rects == nullptr) {
        std::fill(target.begin(), target.end(), color);
        return;
    }
    for (DWORD i = 0; i < count; ++i)
        for (LONG y = std::max<LONG>(rects[i].y1, 0); y < std::min<LONG>(rects[i].y2, 480); ++y)
            for (LONG x = std::max<LONG>(rects[i].x1, 0); x < std::min<LONG>(rects[i].x2, 640); ++x)
                target[static_cast<size_t>(y) * 640 + x] = color;
}

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace

SDL_GLContext GlContext() { return context; }
bool GlIsEs() { return contextIsEs; }
const GlAdapterInfo& AdapterInfo() { return adapterInfo; }

// ---- The device ----

SdlDevice::SdlDevice(const D3DPRESENT_PARAMETERS& params) : DeviceBase(params)
{
    if (!CreateBackBuffer(params.BackBufferFormat))
        return;
    if (context == nullptr) {
        // A window without GL: the CPU draws, the window system shows.
        cpu_ = std::make_unique<CpuRaster>();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ok_ = true;
        ApplyPresentation();
        return;
    }
    const bool cpu = CpuRendererWanted(adapterInfo.description);
    if (!CreatePipeline(!cpu)) {
        DestroyBackBuffer();
        return;
    }
    if (cpu) {
        cpu_ = std::make_unique<CpuRaster>();
        // The window surface must be the window system's own, never SDL's
        // stand-in that draws through GL (see PresentCpu).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!CreateCpuPresenter()) {
            DestroyPipeline();
            DestroyBackBuffer();
            return;
        }
    }
    ok_ = true;
    ApplyPresentation();
}

SdlDevice::~SdlDevice()
{
    Flush();
    DestroyCpuPresenter();
    DestroyPipeline();
    DestroyBackBuffer();
    SetFullscreen(false);
}

bool SdlDevice::CreateBackBuffer(D3DFORMAT format)
{
    DestroyBackBuffer();
    if (context == nullptr) {
        // The CPU path's buffer keeps 8 bits a channel whatever the format.
        backBufferFormat_ = format;
        return true;
    }
    // An R5G6B5 back buffer really has 16 bits, as on the original hardware.
    const GLenum colorFormat = (format == D3DFMT_R5G6B5 && !contextIsEs) ? GL_RGB565 : GL_RGBA8;
    gl::glGenRenderbuffers(1, &colorBuffer_);
    gl::glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    gl::glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, 640, 480);
    gl::glGenRenderbuffers(1, &depthBuffer_);
    gl::glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    gl::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 640, 480);
    gl::glGenFramebuffers(1, &fbo_);
    gl::glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    gl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    if (gl::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DestroyBackBuffer();
        return false;
    }
    gl::glViewport(0, 0, 640, 480);
    backBufferFormat_ = format;
    return true;
}

void SdlDevice::DestroyBackBuffer()
{
    if (fbo_ != 0)
        gl::glDeleteFramebuffers(1, &fbo_);
    if (colorBuffer_ != 0)
        gl::glDeleteRenderbuffers(1, &colorBuffer_);
    if (depthBuffer_ != 0)
        gl::glDeleteRenderbuffers(1, &depthBuffer_);
    fbo_ = colorBuffer_ = depthBuffer_ = 0;
}

void SdlDevice::ChooseTarget()
{
    // A window that shows the back buffer 1:1 is drawn into directly: copying a
    // framebuffer object into it costs a software renderer more than the
    // game's whole frame.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(EnsureSdlWindow(), &dw, &dh);
    direct_ = params_.Windowed && dw == 640 && dh == 480 && backBufferFormat_ != D3DFMT_R5G6B5;
    if (context == nullptr)
        return;
    gl::glBindFramebuffer(GL_FRAMEBUFFER, Target());
    gl::glViewport(0, 0, 640, 480);
}

void SdlDevice::ApplyPresentation()
{
    const bool fullscreen = !params_.Windowed;
    SetFullscreen(fullscreen);
    ChooseTarget();
    if (fullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    // A full-screen display at 60 Hz keeps the game's pace through the swap; the
    // game paces a window itself, so there vsync would only add stalls.
    vsync_ = false;
    if (context == nullptr)
        return; // no swap to wait in: the CPU path paces a 60 Hz full screen itself
    if (fullscreen && params_.FullScreen_RefreshRateInHz == 60)
        vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    else
        SDL_GL_SetSwapInterval(0);
}

HRESULT SdlDevice::TestCooperativeLevel()
{
    // Only a frame asks: the clock reading before this started one.
    frameWatch.FrameCall();
    Window* w = MainWindow();
    if (!params_.Windowed && w != nullptr && (!w->focused || w->minimized)) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT SdlDevice::GetAvailableTextureMem()
{
    // GL has no portable query; use the vendor extensions where there are, and
    // free system memory for renderers that keep textures there.
    GLint kb = 0;
    if (context == nullptr) {
        // No GL: textures live in system memory.
    } else if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
        gl::glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, &kb);
    } else if (SDL_GL_ExtensionSupported("GL_ATI_meminfo")) {
        GLint info[4] = {};
        gl::glGetIntegerv(0x87FC /* TEXTURE_FREE_MEMORY_ATI */, info);
        kb = info[0];
    }
    uint64_t bytes = static_cast<uint64_t>(kb) * 1024u;
    if (kb <= 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        bytes = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
    }
    return static_cast<UINT>(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

HRESULT SdlDevice::GetDirect3D(IDirect3D8**) { return D3DERR_INVALIDCALL; }

HRESULT SdlDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    if (caps == nullptr)
        return D3DERR_INVALIDCALL;
    *caps = adapterInfo.caps;
    return D3D_OK;
}

HRESULT SdlDevice::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (mode == nullptr)
        return D3DERR_INVALIDCALL;
    *mode = params_.Windowed ? adapterInfo.desktop
                             : D3DDISPLAYMODE{640, 480, params_.FullScreen_RefreshRateInHz, params_.BackBufferFormat};
    return D3D_OK;
}

BOOL SdlDevice::ShowCursor(BOOL show)
{
    const int previous = SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return previous == SDL_ENABLE ? TRUE : FALSE;
}

HRESULT SdlDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (params == nullptr || params->BackBufferWidth != 640 || params->BackBufferHeight != 480)
        return D3DERR_INVALIDCALL;
    // A full-screen device cannot come back while its window is in the background.
    // As on the original platform the failed reset leaves the device lost with
    // the new parameters: it stays lost while the window is away and wants a
    // reset when it returns, so the game's recovery brings the mode in.
    Window* w = MainWindow();
    if (!params->Windowed && w != nullptr && (!w->focused || w->minimized)) {
        params_ = *params;
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    params_ = *params;
    if (params->BackBufferFormat != backBufferFormat_ && !CreateBackBuffer(params->BackBufferFormat))
        return D3DERR_NOTAVAILABLE;
    ApplyPresentation();
    lost_ = false;
    return D3D_OK;
}

void SdlDevice::PaceEmulatedVsync()
{
    // Where the swap cannot wait for the display, wait for a 60 Hz tick here.
    const uint64_t period = 1000000000u / 60u;
    const uint64_t now = MonotonicNs();
    if (lastPresentNs_ != 0 && now < lastPresentNs_ + period) {
        const uint64_t until = lastPresentNs_ + period;
        timespec ts = {static_cast<time_t>(until / 1000000000u), static_cast<long>(until % 1000000000u)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        lastPresentNs_ = until;
    } else {
        lastPresentNs_ = now;
    }
}

HRESULT SdlDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    frameWatch.FrameCall();
    // The game's step for this frame has run: a scripted keyboard moves on.
    // The paused picture is no game frame and moves nothing on.
    const bool gameFrame = !nextPresentIsPause;
    nextPresentIsPause = false;
    // Nor does it say anything about the pace of the game's frames.
    if (!gameFrame)
        frameWatch.PausedPicture();
    if (lost_) {
        if (gameFrame)
            InputFramePresented();
        return D3DERR_DEVICELOST;
    }
    if (replayWatch != nullptr)
        DrawWatchMark();
    Flush();
    if (gameFrame) {
        CaptureFrame(*this, PresentedFrame());
        InputFramePresented();
    }
    SDL_Window* window = EnsureSdlWindow();
    if (cpu_) {
        PresentCpu(window);
        return D3D_OK;
    }
    if (direct_) {
        SDL_GL_SwapWindow(window);
        // The window may have changed its size meanwhile; the next frame then
        // goes through the framebuffer object.
        ChooseTarget();
        return D3D_OK;
    }
    int dw = 640, dh = 480;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    int x, y, w, h;
    BackBufferViewport(&x, &y, &w, &h);

    GLboolean scissor = GL_FALSE;
    gl::glGetBooleanv(GL_SCISSOR_TEST, &scissor);
    gl::glDisable(GL_SCISSOR_TEST);
    gl::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::glViewport(0, 0, dw, dh);
    if (w != dw || h != dh) {
        gl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl::glClear(GL_COLOR_BUFFER_BIT);
    }
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // The back buffer holds the top row last (GL's order); the window's origin
    // is its bottom-left corner too, so the copy is straight.
    gl::glBlitFramebuffer(0, 0, 640, 480, x, dh - y - h, x + w, dh - y, GL_COLOR_BUFFER_BIT,
                          PlayerWindowOptions().smooth ? GL_LINEAR : GL_NEAREST);
    if (!params_.Windowed && params_.FullScreen_RefreshRateInHz == 60 && !vsync_)
        PaceEmulatedVsync();
    SDL_GL_SwapWindow(window);
    ChooseTarget();
    if (scissor)
        gl::glEnable(GL_SCISSOR_TEST);
    return D3D_OK;
}

void SdlDevice::DrawWatchMark()
{
    const std::vector<D3DRECT>& shadow = qzplat::WatchMarkShadow();
    const std::vector<D3DRECT>& letters = qzplat::WatchMarkLetters();
    Clear(static_cast<DWORD>(shadow.size()), shadow.data(), D3DCLEAR_TARGET, qzplat::kWatchMarkShadow, 1.0f, 0);
    Clear(static_cast<DWORD>(letters.size()), letters.data(), D3DCLEAR_TARGET, qzplat::kWatchMarkColour, 1.0f, 0);
}

void SdlDevice::PresentCpu(SDL_Window* window)
{
    int dw = 640, dh = 480;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    const bool oneToOne = params_.Windowed && dw == 640 && dh == 480;
    // The frame was drawn straight into the window's image: it only has to be
    // shown. When the window changed since (its size, its mode), SDL has
    // given up that image but keeps it mapped until the next
    // SDL_GetWindowSurface: the frame moves back to the raster's own buffer
    // before anything asks for a new image.
    // Calls held back (a frame that repeats the last one) are carried out first.
    cpu_->Frame();
    if (cpu_->External()) {
        if (oneToOne && SDL_UpdateWindowSurface(window) == 0)
            return;
        cpu_->SetTarget(nullptr);
    }
    // A window that shows the frame 1:1 gets it from the window system's own
    // image path (shared memory on X11): on a software renderer even a
    // textured quad or a blit through GL costs more than our whole frame.
    // Only the native path will do: SDL's fallback draws through GL itself.
    if (oneToOne) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface != nullptr && surface->w == 640 && surface->h == 480 &&
            (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
            const Uint32 format = surface->format->format;
            const bool sameWords = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
            if (sameWords && surface->pitch == 640 * 4 && !SDL_MUSTLOCK(surface)) {
                // The image holds the frame's own words, row after row: the
                // next frames are drawn into it and need no copy to be shown.
                cpu_->SetTarget(static_cast<uint32_t*>(surface->pixels));
            } else if (sameWords) {
                // The same words (the window ignores alpha): rows as they are.
                for (int row = 0; row < 480; ++row)
                    std::memcpy(static_cast<uint8_t*>(surface->pixels) + row * surface->pitch,
                                cpu_->Frame() + row * 640, 640 * 4);
            } else {
                SDL_ConvertPixels(640, 480, SDL_PIXELFORMAT_ARGB8888, cpu_->Frame(), 640 * 4, format,
                                  surface->pixels, surface->pitch);
            }
            if (SDL_MUSTLOCK(surface))
                SDL_UnlockSurface(surface);
            SDL_UpdateWindowSurface(window);
            return;
        }
    }
    if (context == nullptr) {
        PresentScaled(window);
        return;
    }
    int x, y, w, h;
    BackBufferViewport(&x, &y, &w, &h);
    gl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::glDisable(GL_SCISSOR_TEST);
    gl::glDisable(GL_BLEND);
    gl::glDisable(GL_CULL_FACE);
    if (w != dw || h != dh) {
        gl::glViewport(0, 0, dw, dh);
        gl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl::glClear(GL_COLOR_BUFFER_BIT);
    }
    gl::glActiveTexture(GL_TEXTURE0);
    gl::glBindTexture(GL_TEXTURE_2D, cpuTexture_);
    // Sharp scaling shows every pixel as a block (of one size in whole
    // multiples); smooth scaling blends neighbours.
    const GLint filter = PlayerWindowOptions().smooth ? GL_LINEAR : GL_NEAREST;
    if (filter != cpuFilter_) {
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        cpuFilter_ = filter;
    }
    // The ARGB words are B, G, R, A bytes in memory: they go up as they are
    // and the program swaps red and blue.
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, cpu_->Frame());
    gl::glViewport(x, dh - y - h, w, h);
    gl::glUseProgram(cpuProgram_);
    gl::glBindVertexArray(cpuVao_);
    gl::glDrawArrays(GL_TRIANGLES, 0, 3);
    if (!params_.Windowed && params_.FullScreen_RefreshRateInHz == 60 && !vsync_)
        PaceEmulatedVsync();
    SDL_GL_SwapWindow(window);
    gl::glViewport(0, 0, 640, 480);
}

HRESULT SdlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD)
{
    Flush();
    if ((flags & D3DCLEAR_TARGET) && referenceOn_)
        ClearReference(reference_, count, rects, color);
    if (cpu_) {
        // No depth test is ever drawn with: only the colour is the CPU's.
        if (flags & D3DCLEAR_TARGET)
            cpu_->Clear(count, rects, color);
        return D3D_OK;
    }
    // A frame starts with a whole clear: the window may have changed its size
    // since the last Present (a resize while the game showed its paused
    // picture), and the frame must go where that size wants it.
    if (count == 0 || rects == nullptr)
        ChooseTarget();
    gl::glBindFramebuffer(GL_FRAMEBUFFER, Target());
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        gl::glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         ((color >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    GLboolean depthWrite = GL_TRUE;
    if (flags & D3DCLEAR_ZBUFFER) {
        (void)z; // the depth buffer is only ever cleared to the far plane
        gl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        gl::glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    GLboolean scissor = GL_FALSE;
    gl::glGetBooleanv(GL_SCISSOR_TEST, &scissor);
    gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (count == 0 || rects == nullptr) {
        gl::glDisable(GL_SCISSOR_TEST);
        gl::glClear(mask);
    } else {
        gl::glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < count; ++i) {
            const LONG x1 = std::max<LONG>(rects[i].x1, 0), y1 = std::max<LONG>(rects[i].y1, 0);
            const LONG x2 = std::min<LONG>(rects[i].x2, 640), y2 = std::min<LONG>(rects[i].y2, 480);
            if (x2 <= x1 || y2 <= y1)
                continue;
            gl::glScissor(x1, 480 - y2, x2 - x1, y2 - y1);
            gl::glClear(mask);
        }
    }
    if (scissor)
        gl::glEnable(GL_SCISSOR_TEST);
    else
        gl::glDisable(GL_SCISSOR_TEST);
    if (flags & D3DCLEAR_ZBUFFER)
        gl::glDepthMask(depthWrite);
    return D3D_OK;
}

void SdlDevice::ReadBackBuffer(DWORD* argb)
{
    Flush();
    if (cpu_) {
        std::memcpy(argb, cpu_->Frame(), 640 * 480 * sizeof(DWORD));
        return;
    }
    std::vector<unsigned char> rgba(640 * 480 * 4);
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, Target());
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < 480; ++y) {
        const unsigned char* row = &rgba[static_cast<size_t>(479 - y) * 640 * 4];
        for (int x = 0; x < 640; ++x) {
            const unsigned char* p = row + x * 4;
            argb[y * 640 + x] = (DWORD{p[3]} << 24) | (DWORD{p[0]} << 16) | (DWORD{p[1]} << 8) | DWORD{p[2]};
        }
    }
}

} // namespace sdlplat

using namespace sdlplat;

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    SDL_Window* window = EnsureSdlWindow();
    if (window == nullptr)
        return nullptr;
    if (context == nullptr && !cpuAdapter) {
        if (WindowGl().loadGl) {
            if (!CreateContext(window))
                return nullptr;
            ReadAdapterInfo();
        } else {
            ReadCpuAdapterInfo(WindowGl().reason);
            cpuAdapter = true;
        }
    }
    return new SdlDirect3D();
}

void PresentNextAsPausePicture()
{
    sdlplat::nextPresentIsPause = true;
}
