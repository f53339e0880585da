// State shared by the SDL backend's files. One process, one game window.
#pragma once

#include <SDL.h>

#include "win32.h"

namespace sdlplat {

// The one window the game creates (HWND is a pointer to this).
struct Window {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
    HCURSOR classCursor = nullptr;
    bool captured = false;
    bool focused = true;
    bool minimized = false;
};

Window* MainWindow();
Window* FromHandle(HWND hwnd);
HWND ToHandle(Window* w);

// Creates the SDL window on first use (hidden until the game creates its own),
// so the Direct3D object can ask the GL renderer about itself.
SDL_Window* EnsureSdlWindow();
SDL_GLContext GlContext();
bool GlIsEs();

// Where a point of the window lands in the 640x480 back buffer, and the
// rectangle the back buffer is shown in (letterboxed in full screen).
void BackBufferViewport(int* x, int* y, int* w, int* h);
void WindowToBackBuffer(int wx, int wy, int* bx, int* by);

// True while the presentation is full screen.
extern bool fullscreenActive;
// Covers the display with the window (letterboxed back buffer) or returns it
// to a 640x480 window.
void SetFullscreen(bool on);

// Monotonic milliseconds and the wait used by PeekMessageA.
DWORD NowMs();
void WaitForNextMillisecond();

// Set by the signal handler; PeekMessageA turns it into WM_CLOSE.
extern volatile int closeSignal;

// Called by every Present: counts drawn frames for a scripted or recorded
// keyboard (QUILZOLD_SCRIPT, QUILZOLD_RECORD).
void InputFramePresented();
// Reads QUILZOLD_SCRIPT and opens QUILZOLD_RECORD; false (with a message on
// stderr) when the script has a bad line or the recording cannot be written.
bool InputScriptsFromEnvironment();
// Writes the last span of a recording.
void InputScriptsClose();
// The number of the frame being presented (1 = the first).
uint32_t PresentedFrame();
// QUILZOLD_SHOTS: pictures of chosen frames; false on a bad setting.
bool CaptureFromEnvironment();
class SdlDevice;
void CaptureFrame(SdlDevice& device, uint32_t frame);

} // namespace sdlplat

namespace sdlplat {
// Sets the window's icon from the game's icon picture, when it is there.
void SdlSetWindowIcon(SDL_Window* window);
// False on an X server that runs no window manager.
bool HasWindowManager(SDL_Window* window);
} // namespace sdlplat
