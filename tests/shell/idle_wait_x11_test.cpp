// The idle wait's look for events already read from the X connection: an
// event that another user of the connection pulled into XCB's queue (as
// Mesa's GLX does at every swap) shows on neither the socket nor Xlib's own
// queue, and must still end the wait at once. Under the test run's X screen.
// gtest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace sdlplat {
bool X11EventsRead(SDL_Window* window);
}

namespace {

TEST(IdleWaitX11, SeesAnEventAnotherUserOfTheConnectionReadIntoXcb)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    // Xlib's handle on its XCB connection, from libX11-xcb (no headers needed).
    void* xlibXcb = dlopen("libX11-xcb.so.1", RTLD_NOW);
    if (xlibXcb == nullptr)
        GTEST_SKIP() << "no libX11-xcb";
    using GetXcb = xcb_connection_t* (*)(Display*);
    const auto getXcb = reinterpret_cast<GetXcb>(dlsym(xlibXcb, "XGetXCBConnection"));
    ASSERT_NE(getXcb, nullptr);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("idle wait", 0, 0, 64, 64, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* display = info.info.x11.display;
    xcb_connection_t* connection = getXcb(display);
    // Quiet: everything the window's making brought is taken.
    XSync(display, False);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
    }
    EXPECT_FALSE(sdlplat::X11EventsRead(window));

    // A key for the window, sent and followed by one round trip through XCB
    // itself, as GL does: the key comes in ahead of the reply and stays in
    // XCB's queue.
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    key.detail = 38;
    key.event = static_cast<xcb_window_t>(info.info.x11.window);
    key.same_screen = 1;
    xcb_send_event(connection, 0, key.event, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&key));
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // The socket has nothing more to say: a wait on it would sleep its time.
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    EXPECT_EQ(poll(&socket, 1, 0), 0);
    EXPECT_EQ(XEventsQueued(display, QueuedAlready), 0);
    // The look before the wait sees the key.
    EXPECT_TRUE(sdlplat::X11EventsRead(window));
    XEvent got{};
    ASSERT_GT(XPending(display), 0);
    XNextEvent(display, &got);
    EXPECT_EQ(got.type, KeyPress);

    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    dlclose(xlibXcb);
}

} // namespace
