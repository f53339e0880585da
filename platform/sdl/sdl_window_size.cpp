// The window's size and the picture's place in it: the size the player chose
// (options.ini beside disp.ini), the 640x480 picture scaled into whatever the
// window is (aspect kept, letterboxed, sharp or smooth), and the place and size
// the window returns to after full screen.
#include <algorithm>

#include "options.h"
#include "sdl_internal.h"

namespace sdlplat {

namespace {

// Where the player had the window before full screen.
struct Placement {
    bool saved = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool maximized = false;
};
Placement windowedPlacement;

// Room left on the screen for the window manager's title bar and frame.
constexpr int kFrameAllowance = 48;

// A multiple of 640x480 that fits the usable part of the screen (at least 1).
int FittingScale(SDL_Window* window, int wanted)
{
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
        return std::max(wanted, 1);
    int scale = std::max(wanted, 1);
    while (scale > 1 && (640 * scale > usable.w || 480 * scale + kFrameAllowance > usable.h))
        --scale;
    return scale;
}

} // namespace

WindowOptions PlayerWindowOptions()
{
    const Options& options = OptionsForThisRun();
    return WindowOptions{options.windowScale, options.smooth != 0};
}

void FitBackBuffer(int dw, int dh, bool smooth, int* x, int* y, int* w, int* h)
{
    const int whole = std::min(dw / 640, dh / 480);
    if (!smooth && whole >= 1) {
        // Sharp: every pixel of the picture the same whole number of pixels.
        *w = 640 * whole;
        *h = 480 * whole;
    } else if (dw * 480 >= dh * 640) {
        // The largest 4:3 rectangle.
        *h = dh;
        *w = dh * 640 / 480;
    } else {
        *w = dw;
        *h = dw * 480 / 640;
    }
    *x = (dw - *w) / 2;
    *y = (dh - *h) / 2;
}

void BackBufferViewport(int* x, int* y, int* w, int* h)
{
    int dw = 640, dh = 480;
    const Window* window = MainWindow();
    SDL_Window* sdl = window != nullptr ? window->sdl : EnsureSdlWindow();
    if (sdl != nullptr)
        SDL_GL_GetDrawableSize(sdl, &dw, &dh);
    FitBackBuffer(dw, dh, PlayerWindowOptions().smooth, x, y, w, h);
}

void WindowToBackBuffer(int wx, int wy, int* bx, int* by)
{
    int x, y, w, h;
    BackBufferViewport(&x, &y, &w, &h);
    *bx = w > 0 ? (wx - x) * 640 / w : wx;
    *by = h > 0 ? (wy - y) * 480 / h : wy;
}

void ApplyStartingWindowSize(SDL_Window* window, int width, int height)
{
    const int scale = PlayerWindowOptions().scale;
    if (scale == 0) {
        // As large as the screen allows: maximised, or where no window manager
        // maximises, the usable part of the screen.
        SDL_SetWindowSize(window, width, height);
        if (HasWindowManager(window)) {
            SDL_MaximizeWindow(window);
        } else {
            SDL_Rect usable;
            const int display = SDL_GetWindowDisplayIndex(window);
            if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0) {
                SDL_SetWindowSize(window, usable.w, usable.h);
                SDL_SetWindowPosition(window, usable.x, usable.y);
            }
        }
        return;
    }
    const int fitting = FittingScale(window, scale);
    SDL_SetWindowSize(window, width * fitting, height * fitting);
}

void SaveWindowPlacement(SDL_Window* window)
{
    Placement& p = windowedPlacement;
    SDL_GetWindowPosition(window, &p.x, &p.y);
    SDL_GetWindowSize(window, &p.w, &p.h);
    p.maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    p.saved = true;
}

void RestoreWindowPlacement(SDL_Window* window)
{
    const Placement& p = windowedPlacement;
    if (!p.saved) {
        // Started in full screen: the starting size, in the middle.
        ApplyStartingWindowSize(window, 640, 480);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        return;
    }
    if (p.maximized) {
        SDL_MaximizeWindow(window);
        return;
    }
    SDL_SetWindowSize(window, p.w, p.h);
    SDL_SetWindowPosition(window, p.x, p.y);
}

} // namespace sdlplat
