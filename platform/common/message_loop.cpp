// The window and message-loop pieces the real backends share (see message_loop.h).
#include "message_loop.h"

namespace qzplat {

// A class of a name already registered replaces the old one, so the atom is the count of distinct
// names rather than a new number per call; a missing name gives 0.
ATOM WindowClasses::Register(const WNDCLASSA* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr)
        return 0;
    classes_[wc->lpszClassName] = *wc;
    return static_cast<ATOM>(classes_.size());
}

const WNDCLASSA* WindowClasses::Find(LPCSTR name) const
{
    // A null name looks up the empty name.
    auto cls = classes_.find(name != nullptr ? name : "");
    return cls != classes_.end() ? &cls->second : nullptr;
}

void MessageQueue::Push(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    queue_.push_back(m);
}

// Reads the front without checking, so the caller must first see that Empty() is false. Only a
// removing peek tells the watch; a peek without PM_REMOVE leaves the message for the next call.
BOOL MessageQueue::Deliver(MSG* msg, UINT removeMsg, FrameWatch& watch)
{
    *msg = queue_.front();
    if (removeMsg & PM_REMOVE) {
        queue_.pop_front();
        watch.MessageDelivered();
    }
    return TRUE;
}

KeyMessage KeyEventMessage(bool down, bool repeat, bool withAlt, int virtualKey, unsigned dik)
{
    const bool system = withAlt || virtualKey == VK_F10 || virtualKey == VK_MENU;
    // The repeat count is 1 in the low bits; bits 16 to 23 take the scan code's low seven bits,
    // and a scan code with 0x80 set sets the extended-key bit 24 instead.
    LPARAM lParam = 1 | (static_cast<LPARAM>(dik & 0x7F) << 16) | ((dik & 0x80) ? (LPARAM{1} << 24) : 0);
    if (down && repeat)
        lParam |= LPARAM{1} << 30;
    // A key going up has both the previous-state bit 30 and the transition bit 31 set.
    if (!down)
        lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    return {message, lParam};
}

LRESULT DispatchToWindow(const GameWindow* window, const MSG* msg)
{
    if (window == nullptr || window->proc == nullptr)
        return 0;
    return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefaultWindowProc(const GameWindow* window, HWND hwnd, UINT msg, WPARAM wParam)
{
    switch (msg) {
    case WM_SETCURSOR:
        if (window != nullptr)
            SetCursor(window->classCursor);
        return TRUE;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// A 1 ms minimum period, the clock's resolution.
MMRESULT MillisecondTimerCaps(TIMECAPS* caps)
{
    if (caps == nullptr)
        return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

} // namespace qzplat
