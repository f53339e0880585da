// Questions only the X server can answer. Kept apart: X11's names (Window,
// Button1, ...) clash with ours.
#include "gl_choice.h"
#include "sdl_internal.h"

#if defined(QZ_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace sdlplat {

#if defined(QZ_HAVE_X11)
namespace {

// When the X server goes away (a logout, a killed server) Xlib's own handler
// calls exit(), and SDL's exit handler then waits for events on the dead
// connection for ever, burning a core and deaf to SIGTERM. Nothing can be shown
// through a display that is gone: end the process at once instead, through
// quick_exit, which skips the exit handlers but runs the ones registered with
// at_quick_exit (the game saves its ranking there).
int OnDisplayLost(Display*)
{
    static const char kMessage[] = "quilzold: the connection to the display was lost\n";
    ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;
    std::quick_exit(1);
}

// Installed before main(), so it is in place before SDL opens the display; the
// handler is Xlib's, shared with the copy of Xlib that SDL loads.
const bool displayLossHandled = (XSetIOErrorHandler(OnDisplayLost), true);

} // namespace
#endif

bool HasWindowManager(SDL_Window* window)
{
#if defined(QZ_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

#if defined(QZ_HAVE_X11)
namespace {

Display* X11Display(SDL_Window* window)
{
    // The display of the one window, asked once.
    static SDL_Window* asked = nullptr;
    static Display* display = nullptr;
    if (window != asked) {
        asked = window;
        display = nullptr;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            display = info.info.x11.display;
    }
    return display;
}

} // namespace
#endif

int X11EventSocket(SDL_Window* window)
{
#if defined(QZ_HAVE_X11)
    Display* display = X11Display(window);
    return display != nullptr ? ConnectionNumber(display) : -1;
#else
    (void)window;
    return -1;
#endif
}

bool X11EventsRead(SDL_Window* window)
{
#if defined(QZ_HAVE_X11)
    Display* display = X11Display(window);
    // QueuedAfterReading, not QueuedAlready: another user of the connection
    // (Mesa's GLX reads its present events through XCB at every swap) can
    // leave events in XCB's queue, which neither the socket nor Xlib's own
    // queue shows. This takes them over, and reads what the socket holds,
    // without blocking and without flushing.
    return display != nullptr && XEventsQueued(display, QueuedAfterReading) > 0;
#else
    (void)window;
    return false;
#endif
}

unsigned X11KeysHeld(SDL_Window* window, const char* const* keysymNames, int count)
{
    unsigned held = 0;
#if defined(QZ_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    Display* display = info.info.x11.display;
    char keys[32];
    XQueryKeymap(display, keys);
    for (int i = 0; i < count && i < 32; ++i) {
        const KeySym sym = XStringToKeysym(keysymNames[i]);
        const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(display, sym) : 0;
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0)
            held |= 1u << i;
    }
#else
    (void)window;
    (void)keysymNames;
    (void)count;
#endif
    return held;
}

bool X11DirectRendering(bool* dri3, bool* dri2, bool* nvidiaGlx)
{
    *dri3 = *dri2 = *nvidiaGlx = false;
#if defined(QZ_HAVE_X11)
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int count = 0;
    char** names = XListExtensions(display, &count);
    for (int i = 0; i < count; ++i) {
        *dri3 = *dri3 || std::strcmp(names[i], "DRI3") == 0;
        *dri2 = *dri2 || std::strcmp(names[i], "DRI2") == 0;
        *nvidiaGlx = *nvidiaGlx || std::strcmp(names[i], "NV-GLX") == 0;
    }
    if (names != nullptr)
        XFreeExtensionList(names);
    XCloseDisplay(display);
    return true;
#else
    return false;
#endif
}

} // namespace sdlplat
