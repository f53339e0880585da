// The game's one window and its message loop as the real backends keep them:
// the registered window classes, the queue of window messages in arrival
// order, the key messages a key event makes, the default window procedure and
// the clock's caps. Where messages come from (SDL's events, the page's) and
// how an empty loop waits are each backend's own.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "frame_watch.h"
#include "win32.h"

namespace qzplat {

// What every backend's window holds (HWND is a pointer to the backend's
// window, which extends this).
struct GameWindow {
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    bool captured = false;
    bool focused = true;
};

class WindowClasses {
public:
    // RegisterClassA: the class by its name (a later one replaces it).
    ATOM Register(const WNDCLASSA* wc);
    // The class of that name, or null.
    const WNDCLASSA* Find(LPCSTR name) const;

private:
    std::map<std::string, WNDCLASSA> classes_;
};

class MessageQueue {
public:
    void Push(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time);
    bool Empty() const { return queue_.empty(); }
    // PeekMessageA's answer when the queue holds a message: the oldest one,
    // taken off with PM_REMOVE (the idle loop's watch learns of it then).
    BOOL Deliver(MSG* msg, UINT removeMsg, FrameWatch& watch);

private:
    std::deque<MSG> queue_;
};

// The message of a key going down or up, with its flags: the repeat count 1,
// the scan code (DIK), the extended-key bit for 0xE0 keys, the previous state
// and the transition. Keys pressed with Alt, and F10 and Alt itself, are
// system keys: they reach the default window procedure, which turns Alt+F4
// into WM_CLOSE.
struct KeyMessage {
    UINT message;
    LPARAM lParam;
};
KeyMessage KeyEventMessage(bool down, bool repeat, bool withAlt, int virtualKey, unsigned dik);

// DispatchMessageA to the window (null: no such window): its procedure's answer.
LRESULT DispatchToWindow(const GameWindow* window, const MSG* msg);
// DefWindowProcA: the class cursor on WM_SETCURSOR, WM_CLOSE on Alt+F4.
LRESULT DefaultWindowProc(const GameWindow* window, HWND hwnd, UINT msg, WPARAM wParam);

// timeGetTime of a backend: the clock's reading now, which the idle loop's
// watch learns of (only the game's own readings count).
inline DWORD GameClockReading(FrameWatch& watch, DWORD now)
{
    watch.ClockRead(now);
    return now;
}
// timeGetDevCaps of a millisecond clock.
MMRESULT MillisecondTimerCaps(TIMECAPS* caps);

} // namespace qzplat
