// The window system on SDL2: one window, SDL events turned into window messages
// in order, capture, cursor, caption, placement and message boxes.
#include <deque>
#include <map>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

#include "gl_choice.h"
#include "image_prefetch.h"
#include "sdl_internal.h"
#include "sdl_keys.h"
#include "sdl_message_box.h"
#include "winpath.h"

namespace sdlplat {

volatile int closeSignal = 0;
bool fullscreenActive = false;

namespace {

Window mainWindow;
bool windowCreated = false;
qzplat::WindowClasses classes;
qzplat::MessageQueue queue;
Uint32 postedEventType = 0;

constexpr DWORD kPumpIntervalMs = 4;
DWORD lastPump = 0;

// Cursor handles: the class arrow; null hides the cursor.
HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(uintptr_t{32512});

Uint32 PostedEventType()
{
    if (postedEventType == 0)
        postedEventType = SDL_RegisterEvents(1);
    return postedEventType;
}

void Enqueue(UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.Push(ToHandle(&mainWindow), message, wParam, lParam, NowMs());
}

WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

LPARAM MousePosition(int wx, int wy)
{
    int bx, by;
    WindowToBackBuffer(wx, wy, &bx, &by);
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(bx)), static_cast<WORD>(static_cast<short>(by)));
}

void TranslateKey(const SDL_KeyboardEvent& e)
{
    int vk = SdlKeyToVirtualKey(e.keysym);
    if (vk == 0)
        return;
    if (replayWatch != nullptr) {
        // The viewer's keys are the watch's controls, never the game's input.
        const qzplat::WatchKeyAction action = replayWatch->Key(vk, e.type == SDL_KEYDOWN, e.repeat != 0);
        if (action.end)
            Enqueue(WM_CLOSE, 0, 0);
        if (action.virtualKey == 0)
            return;
        vk = action.virtualKey;
    }
    const qzplat::KeyMessage m = qzplat::KeyEventMessage(e.type == SDL_KEYDOWN, e.repeat != 0,
                                                         (e.keysym.mod & KMOD_ALT) != 0, vk,
                                                         SdlScancodeToDik(e.keysym.scancode));
    Enqueue(m.message, static_cast<WPARAM>(vk), m.lParam);
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        mainWindow.focused = true;
        Enqueue(WM_ACTIVATE, MAKELPARAM(WA_ACTIVE, mainWindow.minimized ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        mainWindow.focused = false;
        Enqueue(WM_ACTIVATE, MAKELPARAM(WA_INACTIVE, mainWindow.minimized ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        mainWindow.minimized = true;
        Enqueue(WM_ACTIVATE, MAKELPARAM(WA_INACTIVE, 1), 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        mainWindow.minimized = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        Enqueue(WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Enqueue(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        Enqueue(WM_SETCURSOR, reinterpret_cast<WPARAM>(ToHandle(&mainWindow)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        break;
    default:
        break;
    }
}

void TranslateEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        Enqueue(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key);
        break;
    case SDL_TEXTINPUT:
        if (replayWatch != nullptr)
            break;
        // The "ANSI code page" here is UTF-8: one WM_CHAR per byte.
        for (const char* p = e.text.text; *p != '\0'; ++p)
            Enqueue(WM_CHAR, static_cast<unsigned char>(*p), 1);
        break;
    case SDL_MOUSEMOTION:
        Enqueue(WM_SETCURSOR, reinterpret_cast<WPARAM>(ToHandle(&mainWindow)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        Enqueue(WM_MOUSEMOVE, MouseKeyFlags(), MousePosition(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (replayWatch != nullptr)
            break;
        UINT message = 0;
        if (e.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (message != 0)
            Enqueue(message, MouseKeyFlags(), MousePosition(e.button.x, e.button.y));
        break;
    }
    default:
        if (postedEventType != 0 && e.type == postedEventType)
            Enqueue(static_cast<UINT>(e.user.code), reinterpret_cast<WPARAM>(e.user.data1),
                    reinterpret_cast<LPARAM>(e.user.data2));
        break;
    }
}

void PumpEvents()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        TranslateEvent(e);
    if (closeSignal) {
        closeSignal = 0;
        Enqueue(WM_CLOSE, 0, 0);
    }
}

// Written when another thread posts a message: it wakes a loop that sleeps on
// the window system's socket (SDL's own wait wakes by itself).
int WakeDescriptor()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

// Takes in what the window system has; whether that gives the game a message
// or ends a paused game's nap (a controller's button sends no message).
bool PumpAndLook()
{
    PumpEvents();
    lastPump = NowMs();
    return !queue.Empty() || frameWatch.EventArrived();
}

// SDL's way (see SleepUntilReading): long stretches wait on the window
// system's events, the last one or two milliseconds sleep to the exact tick.
void SleepUntilReadingBySdl(DWORD until)
{
    for (;;) {
        const uint64_t now = NowNs();
        const uint64_t due = ReadingNs(until, now);
        if (due <= now)
            return;
        const uint64_t left = due - now;
        if (left <= 2000000u) {
            SleepUntilNs(due);
            return;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>((left - 1000000u) / 1000000u))) {
            TranslateEvent(e);
            if (PumpAndLook())
                return;
        }
    }
}

// Sleeps until the millisecond clock reads `until`, so the loop reads the
// clock in the millisecond it asked for, or until the window system has a
// message for the game. On X11 that is one wait on the connection's socket
// (and on the posting threads' wake-up) to the exact tick: SDL's own wait
// asks the window system and the controllers several times around its
// sleep, and sleeps once more for the last millisecond, which cost as much
// as drawing a still frame.
void SleepUntilReading(DWORD until)
{
    const int socket = X11EventSocket(mainWindow.sdl);
    // Controllers are read only when SDL pumps: with one plugged in (or no X
    // connection) SDL's own wait, which polls them.
    if (socket < 0 || WakeDescriptor() < 0 || SDL_NumJoysticks() > 0) {
        SleepUntilReadingBySdl(until);
        return;
    }
    for (;;) {
        // Events SDL or Xlib hold already no longer show on the socket.
        if ((SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || X11EventsRead(mainWindow.sdl)) && PumpAndLook())
            return;
        const int fds[2] = {socket, WakeDescriptor()};
        if (!WaitForInput(fds, 2, ReadingNs(until, NowNs())))
            return; // the tick: the clock reads `until` now
        uint64_t posts;
        const ssize_t got = read(WakeDescriptor(), &posts, sizeof posts); // (not blocking)
        (void)got;
        // Something came, or a signal (a close by SIGTERM) cut the wait.
        if (PumpAndLook())
            return;
    }
}

} // namespace

Window* MainWindow() { return windowCreated ? &mainWindow : nullptr; }

Window* FromHandle(HWND hwnd)
{
    return hwnd == reinterpret_cast<HWND>(&mainWindow) && windowCreated ? &mainWindow : nullptr;
}

HWND ToHandle(Window* w) { return reinterpret_cast<HWND>(w); }

const GlChoice& WindowGl()
{
    // Decided once, when the window is first made (video is up by then).
    static const GlChoice choice = ChooseGl(ReadGlFacts(SDL_GetCurrentVideoDriver()));
    return choice;
}

SDL_Window* EnsureSdlWindow()
{
    if (mainWindow.sdl == nullptr) {
        // Resizable and maximisable: the picture is scaled into any size. A
        // window made for GL loads the GL driver at once: only where it may
        // draw (see gl_choice.h).
        const Uint32 gl = WindowGl().loadGl ? SDL_WINDOW_OPENGL : 0;
        mainWindow.sdl = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          gl | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (mainWindow.sdl != nullptr)
            SDL_SetWindowMinimumSize(mainWindow.sdl, 320, 240);
    }
    return mainWindow.sdl;
}

namespace {

// Full screen through the window manager needs one: on an X server without a
// window manager nothing answers the request. There the window covers the
// screen itself, borderless.
bool coveringByHand = false;
// Set on leaving full screen: the game's own move of the window that follows
// is answered with the place the player had.
bool placementRestored = false;

} // namespace

void SetFullscreen(bool on)
{
    SDL_Window* window = EnsureSdlWindow();
    if (window == nullptr || on == fullscreenActive)
        return;
    if (on) {
        SaveWindowPlacement(window);
        if (HasWindowManager(window)) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_DisplayMode mode;
            const int display = SDL_GetWindowDisplayIndex(window);
            if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) {
                SDL_SetWindowBordered(window, SDL_FALSE);
                SDL_SetWindowPosition(window, 0, 0);
                SDL_SetWindowSize(window, mode.w, mode.h);
                SDL_RaiseWindow(window);
                coveringByHand = true;
            }
        }
    } else {
        if (coveringByHand) {
            SDL_SetWindowBordered(window, SDL_TRUE);
            coveringByHand = false;
        } else {
            SDL_SetWindowFullscreen(window, 0);
        }
        // Back where the player had it, at the size it had (without a window
        // manager nothing else would restore it).
        RestoreWindowPlacement(window);
        placementRestored = true;
    }
    fullscreenActive = on;
}

} // namespace sdlplat

using namespace sdlplat;

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    return classes.Register(wc);
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    const WNDCLASSA* cls = classes.Find(className);
    if (cls == nullptr || windowCreated)
        return nullptr;
    SDL_Window* sdl = EnsureSdlWindow();
    if (sdl == nullptr)
        return nullptr;
    // Registered here, on the main thread, before any thread may post.
    PostedEventType();
    mainWindow.proc = cls->lpfnWndProc;
    mainWindow.icon = cls->hIcon;
    mainWindow.classCursor = cls->hCursor;
    SDL_SetWindowTitle(sdl, windowName != nullptr ? windowName : "");
    ApplyStartingWindowSize(sdl, width, height);
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT)
        SDL_SetWindowPosition(sdl, x, y);
    else
        SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (mainWindow.icon != nullptr)
        SdlSetWindowIcon(sdl);
    if (style & WS_VISIBLE)
        SDL_ShowWindow(sdl);
    windowCreated = true;
    return ToHandle(&mainWindow);
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg)
{
    // Asking the window system costs more than the game's idle tick itself;
    // every few milliseconds is quick enough for a game that reads input once
    // a frame.
    if (queue.Empty() && NowMs() - lastPump >= kPumpIntervalMs) {
        PumpEvents();
        lastPump = NowMs();
    }
    if (queue.Empty()) {
        // Nothing to do until a message comes or the clock reaches the next
        // reading that can start a frame (see FrameWatch).
        DWORD until;
        if (!frameWatch.SleepUntil(NowMs(), &until))
            return FALSE;
        SleepUntilReading(until);
        if (queue.Empty())
            return FALSE;
    }
    return queue.Deliver(msg, removeMsg, frameWatch);
}

BOOL TranslateMessage(const MSG*)
{
    // Characters arrive as text input already (see TranslateEvent).
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    return qzplat::DispatchToWindow(FromHandle(msg->hwnd), msg);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
    return qzplat::DefaultWindowProc(FromHandle(hwnd), hwnd, msg, wParam);
}

BOOL PostMessageA(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Through SDL's queue, which is thread-safe and keeps the order with the
    // window system's own events.
    SDL_Event e;
    SDL_zero(e);
    e.type = PostedEventType();
    if (e.type == static_cast<Uint32>(-1))
        return FALSE;
    e.user.code = static_cast<Sint32>(msg);
    e.user.data1 = reinterpret_cast<void*>(wParam);
    e.user.data2 = reinterpret_cast<void*>(lParam);
    if (SDL_PushEvent(&e) != 1)
        return FALSE;
    if (const int fd = WakeDescriptor(); fd >= 0) {
        const uint64_t one = 1;
        const ssize_t put = write(fd, &one, sizeof one);
        (void)put;
    }
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    Window* w = FromHandle(hwnd);
    if (w == nullptr || w->sdl == nullptr)
        return FALSE;
    SDL_SetWindowTitle(w->sdl, text != nullptr ? text : "");
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = FromHandle(hwnd);
    if (w == nullptr || w->sdl == nullptr)
        return FALSE;
    // A full-screen window covers the display; placing it means nothing.
    if (fullscreenActive)
        return TRUE;
    // Leaving full screen, the game puts its window into the top-left corner at
    // 640x480, all the original platform offered to get the window's frame
    // back. The window is already back where the player had it: keep that.
    if (placementRestored && (flags & SWP_FRAMECHANGED)) {
        placementRestored = false;
        return TRUE;
    }
    placementRestored = false;
    if (!(flags & SWP_NOSIZE))
        SDL_SetWindowSize(w->sdl, cx, cy);
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(w->sdl, x, y);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    SDL_DisplayMode mode;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        return index == SM_CXSCREEN ? mode.w : mode.h;
    default:
        // The window manager draws the frame and caption outside the client
        // area SDL gives us: the game's outer size is its client size.
        return 0;
    }
}

HWND SetCapture(HWND hwnd)
{
    Window* w = FromHandle(hwnd);
    HWND previous = mainWindow.captured ? ToHandle(&mainWindow) : nullptr;
    if (w != nullptr) {
        w->captured = true;
        SDL_CaptureMouse(SDL_TRUE);
    }
    return previous;
}

BOOL ReleaseCapture()
{
    mainWindow.captured = false;
    SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture()
{
    return mainWindow.captured ? ToHandle(&mainWindow) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const bool wasShown = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    SDL_ShowCursor(cursor != nullptr ? SDL_ENABLE : SDL_DISABLE);
    return wasShown ? kArrowCursor : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return kArrowCursor; }
HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(object + 1)); }
BOOL ValidateRect(HWND, const RECT*) { return TRUE; }

HWND SetActiveWindow(HWND hwnd)
{
    Window* w = FromHandle(hwnd);
    if (w != nullptr && w->sdl != nullptr)
        SDL_RaiseWindow(w->sdl);
    return hwnd;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Also on stderr: a desktop may show no box, and a terminal keeps the text.
    fprintf(stderr, "quilzold: %s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    Window* w = FromHandle(owner);
    sdlplat::ShowMessageBox(w != nullptr ? w->sdl : nullptr, caption, text, (type & MB_ICONSTOP) != 0);
    return IDOK;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    return unlink(WinPathToNative(fileName).c_str()) == 0 ? TRUE : FALSE;
}

void ExitProcess(UINT exitCode)
{
    // A fatal start-up ends here while the picture worker may still decode:
    // it is stopped before exit destroys the statics it uses.
    ImagePrefetchStop();
    exit(static_cast<int>(exitCode));
}
