// State shared by the SDL backend's files. One process, one game window.
#pragma once

#include <SDL.h>

#include "frame_watch.h"
#include "message_loop.h"
#include "replay_keeper.h"
#include "replay_watch.h"
#include "win32.h"

namespace sdlplat {

using qzplat::FrameWatch;

// The one window the game creates (HWND is a pointer to this).
struct Window : qzplat::GameWindow {
    SDL_Window* sdl = nullptr;
    HICON icon = nullptr;
    bool minimized = false;
};

Window* MainWindow();
Window* FromHandle(HWND hwnd);
HWND ToHandle(Window* w);

// Creates the SDL window on first use (hidden until the game creates its own),
// so the Direct3D object can ask the GL renderer about itself. The window is
// made for GL only where GL may draw (see gl_choice.h).
SDL_Window* EnsureSdlWindow();
struct GlChoice;
const GlChoice& WindowGl();
SDL_GLContext GlContext();
bool GlIsEs();

// The player's window choices: the starting size as a multiple of 640x480
// (0: as large as the screen allows) and smooth (linear) or sharp scaling.
struct WindowOptions {
    int scale;
    bool smooth;
};
WindowOptions PlayerWindowOptions();

// The rectangle of a dw x dh drawable that shows the 640x480 picture: centred,
// aspect kept, in whole multiples when sharp and one fits.
void FitBackBuffer(int dw, int dh, bool smooth, int* x, int* y, int* w, int* h);
// Where a point of the window lands in the 640x480 back buffer, and the
// rectangle of the window the back buffer is shown in.
void BackBufferViewport(int* x, int* y, int* w, int* h);
void WindowToBackBuffer(int wx, int wy, int* bx, int* by);
// Sizes a new window of the game's width x height as the player chose.
void ApplyStartingWindowSize(SDL_Window* window, int width, int height);
// The window's place and size before full screen, and the return to them.
void SaveWindowPlacement(SDL_Window* window);
void RestoreWindowPlacement(SDL_Window* window);

// True while the presentation is full screen.
extern bool fullscreenActive;
// Covers the display with the window (letterboxed back buffer) or returns it
// to the place and size it had before.
void SetFullscreen(bool on);

// Monotonic milliseconds, and the same clock in nanoseconds.
DWORD NowMs();
uint64_t NowNs();
// The time (NowNs) at which the millisecond clock next reads `reading`, taken
// from the clock at nowNs; nowNs itself when it reads that or later already.
uint64_t ReadingNs(DWORD reading, uint64_t nowNs);
// Sleeps until the monotonic clock reaches ns (a signal cuts it short).
void SleepUntilNs(uint64_t ns);
// Waits until one of the descriptors (at most kMostWaitedFor) can be read or
// the monotonic clock reaches untilNs: true when a descriptor or a signal
// ended the wait, false at the time (never before it).
constexpr int kMostWaitedFor = 4;
bool WaitForInput(const int* fds, int count, uint64_t untilNs);
// The game's clock readings and frames, for PeekMessageA's sleep.
extern FrameWatch frameWatch;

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
// Every finished game's recording goes to the keeper (set before WinMain),
// its keys as the default keys the game's bindings stand for.
void KeepReplays(qzplat::ReplayKeeper* keeper, GameKeyboardBindings (*bindings)());
// Watching a recording (set before WinMain, null otherwise): the keyboard
// plays its script whatever the window's focus, no controller is offered,
// the viewer's keys and clicks reach the game only as the watch lets them,
// and every picture carries the REPLAY sign. The game is closed when the
// watch is over.
extern qzplat::ReplayWatch* replayWatch;
void WatchReplay(qzplat::ReplayWatch* watch, const InputScript& script);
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
// The socket of the window's X connection, where the window system's events
// come in; -1 where the window is no X11 window.
int X11EventSocket(SDL_Window* window);
// Whether Xlib or XCB holds events read from that socket already (a reply
// read on the way, by Xlib or by another user of the connection such as GL,
// brings them in), which the socket no longer shows. Never blocks.
bool X11EventsRead(SDL_Window* window);
// Which of the keys named by X keysym names ("Return", "space") the X server
// has held down now: bit i for keysymNames[i]; 0 where the window is no X11
// window.
unsigned X11KeysHeld(SDL_Window* window, const char* const* keysymNames, int count);
} // namespace sdlplat
