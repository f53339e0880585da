// The window system in a web page: the canvas is the game's one window. Key,
// mouse and focus events of the page become window messages in order; an
// empty queue hands control back to the browser until the clock's next tick.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unistd.h>

#include "frame_watch.h"
#include "web_internal.h"
#include "winpath.h"

// The page's side (web_glue.js): the clock, the wait and the window's caption.
EM_JS(double, qz_now, (), { return Module.qzNow(); });
EM_JS(void, qz_wait_until, (double deadline), {
    Asyncify.handleSleep(function(wakeUp) { Module.qzWaitUntil(deadline, wakeUp); });
});
EM_JS(void, qz_set_caption, (const char* text), { Module.qzSetCaption(UTF8ToString(text)); });
EM_JS(void, qz_show_message, (const char* caption, const char* text), {
    Module.qzShowMessage(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(int, qz_take_close_request, (), { return Module.qzTakeCloseRequest(); });
EM_JS(void, qz_show_cursor, (int on), { Module.qzShowCursor(on); });

namespace webplat {

namespace {

Window mainWindow;
bool windowCreated = false;
bool listening = false;
qzplat::WindowClasses classes;
qzplat::MessageQueue queue;
// The keys held by the keyboard and by the page's on-screen controls, and the
// state the game reads: a key is held while either holds it.
unsigned char keysByKeyboard[256];
unsigned char keysByTouch[256];
unsigned char keyboard[256];

HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(uintptr_t{32512});
bool cursorShown = true;

WPARAM MouseKeyFlags(const EmscriptenMouseEvent* e)
{
    WPARAM flags = 0;
    if (e->buttons & 1)
        flags |= MK_LBUTTON;
    if (e->buttons & 2)
        flags |= MK_RBUTTON;
    if (e->buttons & 4)
        flags |= MK_MBUTTON;
    if (e->shiftKey)
        flags |= MK_SHIFT;
    if (e->ctrlKey)
        flags |= MK_CONTROL;
    return flags;
}

// The canvas is shown scaled (aspect kept) by the page: a point of it in CSS
// pixels lands on the back buffer in proportion.
LPARAM MousePosition(const EmscriptenMouseEvent* e)
{
    double w = 640, h = 480;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const int x = w > 0 ? static_cast<int>(e->targetX * 640 / w) : static_cast<int>(e->targetX);
    const int y = h > 0 ? static_cast<int>(e->targetY * 480 / h) : static_cast<int>(e->targetY);
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

void ClearKeys()
{
    std::memset(keysByKeyboard, 0, sizeof keysByKeyboard);
    std::memset(keysByTouch, 0, sizeof keysByTouch);
    std::memset(keyboard, 0, sizeof keyboard);
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*)
{
    int vk = CodeToVirtualKey(e->code);
    const unsigned char dik = CodeToDik(e->code);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (dik != 0) {
        keysByKeyboard[dik] = down ? 0x80 : 0;
        keyboard[dik] = keysByKeyboard[dik] | keysByTouch[dik];
    }
    if (vk == 0)
        return EM_FALSE;
    if (replayWatch != nullptr) {
        // The viewer's keys are the watch's controls, never the game's input.
        const qzplat::WatchKeyAction action = replayWatch->Key(vk, down, e->repeat != 0);
        if (action.end)
            Enqueue(WM_CLOSE, 0, 0);
        if (action.virtualKey == 0)
            return vk == VK_F5 || vk == VK_F11 || vk == VK_F12 ? EM_FALSE : EM_TRUE;
        vk = action.virtualKey;
    }
    // Alt and F10 make system keys, as on the desktop; Alt+F4 closes.
    const qzplat::KeyMessage m = qzplat::KeyEventMessage(down, e->repeat != 0, e->altKey != 0, vk, dik);
    Enqueue(m.message, static_cast<WPARAM>(vk), m.lParam);
    // The browser keeps the keys a player expects of it (reload, full screen,
    // developer tools); the game's keys do not scroll the page.
    return vk == VK_F5 || vk == VK_F11 || vk == VK_F12 ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*)
{
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    UINT message = 0;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        Enqueue(WM_SETCURSOR, reinterpret_cast<WPARAM>(ToHandle(&mainWindow)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        message = WM_MOUSEMOVE;
    } else if (replayWatch != nullptr) {
        // A watched game takes no clicks.
    } else if (e->button == 0) {
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    } else if (e->button == 2) {
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
    if (message != 0)
        Enqueue(message, MouseKeyFlags(e), MousePosition(e));
    return type == EMSCRIPTEN_EVENT_MOUSEMOVE ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*)
{
    const bool focused = type == EMSCRIPTEN_EVENT_FOCUS;
    if (focused == mainWindow.focused)
        return EM_FALSE;
    mainWindow.focused = focused;
    // Keys released while the page had no focus never reach it (nor do the
    // ends of touches).
    if (!focused) {
        ClearKeys();
        TouchForget();
    }
    Enqueue(WM_ACTIVATE, MAKELPARAM(focused ? WA_ACTIVE : WA_INACTIVE, 0), 0);
    return EM_FALSE;
}

void ListenToPage()
{
    const char* const page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback("#canvas", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback("#canvas", nullptr, EM_TRUE, OnMouse);
    emscripten_set_focus_callback(page, nullptr, EM_TRUE, OnFocus);
    emscripten_set_blur_callback(page, nullptr, EM_TRUE, OnFocus);
}

} // namespace

Window* MainWindow() { return windowCreated ? &mainWindow : nullptr; }

void WindowForget()
{
    windowCreated = false;
    mainWindow.proc = nullptr;
    mainWindow.captured = false;
    queue = qzplat::MessageQueue{};
    ClearKeys();
    TouchForget();
}
HWND ToHandle(Window* w) { return reinterpret_cast<HWND>(w); }

namespace {
Window* FromHandle(HWND hwnd)
{
    return hwnd == reinterpret_cast<HWND>(&mainWindow) && windowCreated ? &mainWindow : nullptr;
}
} // namespace

const unsigned char* KeyboardState() { return keyboard; }

void TouchKey(const char* code, bool down)
{
    const int vk = CodeToVirtualKey(code);
    const unsigned char dik = CodeToDik(code);
    if (dik == 0)
        return;
    const bool wasHeld = keyboard[dik] != 0;
    keysByTouch[dik] = down ? 0x80 : 0;
    keyboard[dik] = keysByKeyboard[dik] | keysByTouch[dik];
    const bool held = keyboard[dik] != 0;
    // A window message only where the key's state changed: a key held on the
    // keyboard too gave its own.
    if (held == wasHeld || vk == 0)
        return;
    const qzplat::KeyMessage m = qzplat::KeyEventMessage(held, false, false, vk, dik);
    Enqueue(m.message, static_cast<WPARAM>(vk), m.lParam);
}

void Enqueue(UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.Push(ToHandle(&mainWindow), message, wParam, lParam, NowMs());
}

DWORD NowMs()
{
    // The page's clock in whole milliseconds, counted from 1.
    return static_cast<DWORD>(static_cast<uint64_t>(qz_now())) + 1;
}

qzplat::FrameWatch frameWatch;

namespace {

void WaitUntilReading(DWORD until)
{
    // The clock reads floor(t) + 1 at page time t.
    qz_wait_until(static_cast<double>(until - 1));
}

void YieldToPage()
{
    qz_wait_until(0);
}

} // namespace

} // namespace webplat

using namespace webplat;

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    return classes.Register(wc);
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                     LPVOID)
{
    const WNDCLASSA* cls = classes.Find(className);
    if (cls == nullptr || windowCreated)
        return nullptr;
    mainWindow.proc = cls->lpfnWndProc;
    mainWindow.classCursor = cls->hCursor;
    qz_set_caption(windowName != nullptr ? windowName : "");
    // A game started again in the page keeps the page's listeners.
    if (!listening)
        ListenToPage();
    listening = true;
    windowCreated = true;
    return ToHandle(&mainWindow);
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg)
{
    // The page closing (or the player leaving it) asks the game to end through
    // its normal shutdown, which saves the ranking.
    if (qz_take_close_request())
        Enqueue(WM_CLOSE, 0, 0);
    if (queue.Empty()) {
        // Nothing to do until a message comes or the clock reaches the next
        // reading that can start a frame (the desktop backend's FrameWatch).
        // Where the tick should run at once (unthrottled), the page still
        // gets its turn: it draws, and its events come only then.
        DWORD until;
        if (frameWatch.SleepUntil(NowMs(), &until))
            WaitUntilReading(until);
        else
            YieldToPage();
        if (queue.Empty())
            return FALSE;
    }
    return queue.Deliver(msg, removeMsg, frameWatch);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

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
    // One thread here: the music's notice joins the queue directly.
    Enqueue(msg, wParam, lParam);
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (FromHandle(hwnd) == nullptr)
        return FALSE;
    qz_set_caption(text != nullptr ? text : "");
    return TRUE;
}

// The page places and sizes the canvas; the game's placement means nothing there.
BOOL SetWindowPos(HWND hwnd, HWND, int, int, int, int, UINT) { return FromHandle(hwnd) != nullptr ? TRUE : FALSE; }

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return 640;
    case SM_CYSCREEN:
        return 480;
    default:
        // No frame around the canvas: the game's outer size is its client size.
        return 0;
    }
}

HWND SetCapture(HWND hwnd)
{
    Window* w = FromHandle(hwnd);
    HWND previous = mainWindow.captured ? ToHandle(&mainWindow) : nullptr;
    if (w != nullptr)
        w->captured = true;
    return previous;
}

BOOL ReleaseCapture()
{
    mainWindow.captured = false;
    return TRUE;
}

HWND GetCapture() { return mainWindow.captured ? ToHandle(&mainWindow) : nullptr; }

HCURSOR SetCursor(HCURSOR cursor)
{
    const bool wasShown = cursorShown;
    cursorShown = cursor != nullptr;
    if (cursorShown != wasShown)
        qz_show_cursor(cursorShown ? 1 : 0);
    return wasShown ? kArrowCursor : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return kArrowCursor; }
HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(object + 1)); }
BOOL ValidateRect(HWND, const RECT*) { return TRUE; }
HWND SetActiveWindow(HWND hwnd) { return hwnd; }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    // Shown over the page; the game goes on (and usually ends) at once.
    qz_show_message(caption != nullptr ? caption : "", text != nullptr ? text : "");
    return IDOK;
}

BOOL DeleteFileA(LPCSTR fileName) { return unlink(WinPathToNative(fileName).c_str()) == 0 ? TRUE : FALSE; }

EM_JS(void, qz_process_exit, (int code), { Module.qzGameEnded(code); });

void ExitProcess(UINT exitCode)
{
    // What the game saved on its way out (the ranking) goes to storage first.
    qz_process_exit(static_cast<int>(exitCode));
    exit(static_cast<int>(exitCode));
}

DWORD timeGetTime()
{
    return qzplat::GameClockReading(webplat::frameWatch, webplat::NowMs());
}

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT)
{
    return qzplat::MillisecondTimerCaps(caps);
}

MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

// The game never sleeps itself; a wait here would stall the page.
void Sleep(DWORD) {}
