// The CPU path's frame in a window made without GL, where the window does not
// show it 1:1 (full screen, a window of another size): scaled into the window
// system's image as the GL path's letterboxed viewport shows it. Centred with
// its aspect kept, black around; sharp scaling repeats every pixel as a block
// (in whole multiples where one fits), smooth scaling blends neighbours.
#include "sdl_d3d.h"
#include "sdl_internal.h"

#include <SDL.h>

#include <cstring>

namespace sdlplat {

namespace {

// Each pixel of the 640x480 frame as a k x k block, the top-left one at (x, y).
void RepeatPixels(const uint32_t* frame, SDL_Surface* to, int x, int y, int k)
{
    const size_t rowBytes = static_cast<size_t>(640 * k) * 4;
    for (int row = 0; row < 480; ++row) {
        auto* first = reinterpret_cast<uint8_t*>(to->pixels) + static_cast<size_t>(y + row * k) * to->pitch + x * 4;
        auto* out = reinterpret_cast<uint32_t*>(first);
        const uint32_t* in = frame + row * 640;
        for (int col = 0; col < 640; ++col)
            for (int i = 0; i < k; ++i)
                *out++ = in[col];
        for (int i = 1; i < k; ++i)
            std::memcpy(first + static_cast<size_t>(i) * to->pitch, first, rowBytes);
    }
}

void FillAround(SDL_Surface* s, int x, int y, int w, int h)
{
    const SDL_Rect around[4] = {
        {0, 0, s->w, y}, {0, y + h, s->w, s->h - y - h}, {0, y, x, h}, {x + w, y, s->w - x - w, h}};
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    for (const SDL_Rect& r : around)
        if (r.w > 0 && r.h > 0)
            SDL_FillRect(s, &r, black);
}

} // namespace

void SdlDevice::PresentScaled(SDL_Window* window)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
        return;
    const bool smooth = PlayerWindowOptions().smooth;
    int x, y, w, h;
    FitBackBuffer(surface->w, surface->h, smooth, &x, &y, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    FillAround(surface, x, y, w, h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const Uint32 format = surface->format->format;
    // The frame's ARGB words are the window's words too (it ignores alpha).
    const bool sameWords = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    if (sameWords && !smooth && w % 640 == 0 && h == w / 640 * 480) {
        RepeatPixels(cpu_->Frame(), surface, x, y, w / 640);
    } else {
        // (Only read: the frame is the blit's source.)
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(cpu_->Frame()), 640, 480, 32, 640 * 4,
            sameWords ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
        if (frame != nullptr) {
            SDL_Rect to{x, y, w, h};
            if (!sameWords) {
                // Converted on the way (nearest pixels): a copy, not a blend.
                SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
                SDL_BlitScaled(frame, nullptr, surface, &to);
            } else if (smooth) {
                SDL_SoftStretchLinear(frame, nullptr, surface, &to);
            } else {
                SDL_SoftStretch(frame, nullptr, surface, &to);
            }
            SDL_FreeSurface(frame);
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (!params_.Windowed && params_.FullScreen_RefreshRateInHz == 60 && !vsync_)
        PaceEmulatedVsync();
    SDL_UpdateWindowSurface(window);
}

} // namespace sdlplat
