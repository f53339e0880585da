// The fake window system, message queue, clock and files: deterministic, driven
// by the test through fake_platform.h.
#include "fake_internal.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "player_options.h"
#include "winpath.h"

namespace fake {

State& state()
{
    // A single State for the whole process; Reset overwrites it with a fresh one.
    static State s;
    return s;
}

void Log(const std::string& line)
{
    // The line is stored before the hook runs, so onCall already sees it in Calls().
    state().calls.push_back(line);
    if (state().config.onCall)
        state().config.onCall(line);
}

WindowRecord* WindowFromHandle(HWND hwnd)
{
    // Handle 2 maps to windows[1]; handle 0 and handles past the end give null. The returned
    // pointer points into the vector, so creating another window can move it.
    uintptr_t index = reinterpret_cast<uintptr_t>(hwnd);
    if (index == 0 || index > state().windows.size())
        return nullptr;
    return &state().windows[index - 1];
}

static AdapterDesc DefaultAdapter()
{
    AdapterDesc a;
    // Three modes, two of them 640x480 and one 800x600, all at 60 Hz.
    a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}};
    a.caps.DeviceType = D3DDEVTYPE_HAL;
    a.caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    a.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    a.caps.MaxTextureWidth = 2048;
    a.caps.MaxTextureHeight = 2048;
    a.caps.MaxTextureAspectRatio = 2048;
    a.caps.MaxTextureRepeat = 2048;
    a.caps.MaxActiveLights = 8;
    return a;
}

void Reset()
{
    State& s = state();
    // Replacing the whole State also puts the clock back to 10000 and drops pending script entries
    // and queued messages; the input and audio records are cleared only by ResetInputAudio.
    s = State{};
    s.config.adapters.push_back(DefaultAdapter());
}

Config& config() { return state().config; }

} // namespace fake

// Kept in Config, so Reset puts the hit-box choice back to off.
bool PlayerOptionHitBox() { return fake::state().config.hitBoxOption; }
void PlayerOptionSetHitBox(bool on) { fake::state().config.hitBoxOption = on; }

namespace fake {
DWORD Now() { return state().now; }
void SetNow(DWORD ms) { state().now = ms; }
void Advance(DWORD ms) { state().now += ms; }

void At(DWORD time, std::function<void()> action)
{
    // Entries are appended unsorted; RunScript picks the earliest due entry each time.
    state().script.push_back({time, std::move(action)});
}

void PostAt(DWORD time, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The main window is looked up when the action runs, so the message reaches a window created
    // after PostAt; with no window it is posted to null and DispatchMessageA drops it.
    At(time, [=] { PostMessageA(MainWindow(), msg, wParam, lParam); });
}

// 0 turns the limit off.
void SetTimeLimit(DWORD ms) { state().timeLimit = ms; }
bool TimeLimitHit() { return state().timeLimitHit; }

LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Bypasses the queue and the script; with no window or window procedure it answers 0.
    WindowRecord* w = WindowFromHandle(MainWindow());
    if (w == nullptr || w->proc == nullptr)
        return 0;
    return w->proc(MainWindow(), msg, wParam, lParam);
}

std::vector<std::string>& Calls() { return state().calls; }

int FindCall(const std::string& prefix, int from)
{
    const auto& calls = state().calls;
    // A negative start counts from 0; an empty prefix matches the first line at or after from.
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

int CountCalls(const std::string& prefix)
{
    int n = 0;
    for (const std::string& c : state().calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

std::vector<MessageBoxRecord>& MessageBoxes() { return state().messageBoxes; }
std::vector<WindowRecord>& Windows() { return state().windows; }
// The main window is always the first one created, handle 1.
HWND MainWindow() { return state().windows.empty() ? nullptr : reinterpret_cast<HWND>(uintptr_t{1}); }
HWND CaptureWindow() { return state().capture; }
int TimerPeriodBalance() { return state().timerBalance; }
int LiveD3DObjects() { return state().liveD3D; }
IDirect3DDevice8* LastDevice() { return state().lastDevice; }
D3DPRESENT_PARAMETERS LastPresentParams() { return state().lastParams; }

// Runs the script entries that are due, in time order.
static void RunScript()
{
    State& s = state();
    // Each pass takes the earliest due entry, and on equal times the one added first: with now
    // 10005 and entries at 10003 and 10001, 10001 runs first. The action is moved out and erased
    // before it runs, so it can add entries, and any that are already due run in this same loop.
    for (;;) {
        auto due = s.script.end();
        for (auto it = s.script.begin(); it != s.script.end(); ++it)
            if (it->time <= s.now && (due == s.script.end() || it->time < due->time))
                due = it;
        if (due == s.script.end())
            break;
        auto action = std::move(due->action);
        s.script.erase(due);
        action();
    }
    // The limit fires once; the flag stays set until Reset.
    if (s.timeLimit != 0 && s.now >= s.timeLimit && !s.timeLimitHit) {
        s.timeLimitHit = true;
        PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
    }
}

} // namespace fake

using namespace fake;

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr)
        return 0;
    // Registering a name again replaces its class, and the count returned stays the same.
    state().classes[wc->lpszClassName] = *wc;
    Log(std::string("RegisterClassA ") + wc->lpszClassName);
    return static_cast<ATOM>(state().classes.size());
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    State& s = state();
    auto cls = s.classes.find(className != nullptr ? className : "");
    // Logged before the lookup, so an attempt with an unregistered class is recorded and returns
    // null.
    Log(std::string("CreateWindowExA ") + (className != nullptr ? className : ""));
    if (cls == s.classes.end())
        return nullptr;
    WindowRecord w;
    w.className = className;
    w.title = windowName != nullptr ? windowName : "";
    w.style = style;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.proc = cls->second.lpfnWndProc;
    s.windows.push_back(w);
    // The handle is the new window count, which matches WindowFromHandle's 1-based mapping.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(s.windows.size()));
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg)
{
    State& s = state();
    // Due script entries run on every peek; when the queue is empty the clock moves on 1 ms, so a
    // game loop that only peeks still reaches scripted times and the time limit.
    RunScript();
    if (s.queue.empty()) {
        // Waiting for the next tick of the clock: the virtual clock moves on.
        ++s.now;
        return FALSE;
    }
    *msg = s.queue.front();
    // The window and message filters are ignored; without PM_REMOVE the same message is returned
    // again.
    if (removeMsg & PM_REMOVE)
        s.queue.pop_front();
    return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg)
{
    WindowRecord* w = WindowFromHandle(msg->hwnd);
    if (w == nullptr || w->proc == nullptr)
        return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
    // Answering WM_SETCURSOR sets the arrow cursor, which fake::Cursor() then reports.
    if (msg == WM_SETCURSOR) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    if (msg == WM_SYSKEYDOWN && wParam == VK_F4)
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    // Stamped with the virtual time; posting always succeeds, whatever the handle.
    m.time = state().now;
    state().queue.push_back(m);
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    // The call is logged even when the handle names no window.
    Log(std::string("SetWindowTextA ") + (text != nullptr ? text : ""));
    if (WindowRecord* w = WindowFromHandle(hwnd))
        w->title = text != nullptr ? text : "";
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    char line[128];
    // insertAfter is logged as a number so tests can compare the z-order handle.
    snprintf(line, sizeof line, "SetWindowPos %ld %d %d %d %d %u", static_cast<long>(reinterpret_cast<intptr_t>(insertAfter)),
             x, y, cx, cy, flags);
    Log(line);
    WindowRecord* w = WindowFromHandle(hwnd);
    if (w == nullptr)
        return FALSE;
    w->insertAfter = insertAfter;
    // The SWP_NOMOVE and SWP_NOSIZE flags keep the stored position or size, as in Win32.
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        w->width = cx;
        w->height = cy;
    }
    return TRUE;
}

int GetSystemMetrics(int index)
{
    const Config& c = state().config;
    switch (index) {
    case SM_CXSCREEN: return c.screenWidth;
    case SM_CYSCREEN: return c.screenHeight;
    case SM_CYCAPTION: return c.captionHeight;
    case SM_CXFIXEDFRAME: return c.fixedFrameX;
    case SM_CYFIXEDFRAME: return c.fixedFrameY;
    // Any metric the config does not model answers 0.
    default: return 0;
    }
}

HWND SetCapture(HWND hwnd)
{
    HWND previous = state().capture;
    state().capture = hwnd;
    Log("SetCapture");
    return previous;
}

BOOL ReleaseCapture()
{
    state().capture = nullptr;
    Log("ReleaseCapture");
    return TRUE;
}

HWND GetCapture() { return state().capture; }

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = state().cursor;
    state().cursor = cursor;
    return previous;
}

HCURSOR fake::Cursor() { return state().cursor; }

// The cursor handle is the name pointer itself, so LoadCursorA(nullptr, IDC_ARROW) gives a value a
// test can compare with Cursor().
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }
HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }
// The +1 keeps stock object 0 from giving a null handle.
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(object + 1)); }
BOOL ValidateRect(HWND, const RECT*) { return TRUE; }

HWND SetActiveWindow(HWND hwnd)
{
    Log("SetActiveWindow");
    return hwnd;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    state().messageBoxes.push_back({owner, text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    Log(std::string("MessageBoxA ") + (caption != nullptr ? caption : ""));
    // Never blocks; every box answers IDOK.
    return IDOK;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    Log(std::string("DeleteFileA ") + (fileName != nullptr ? fileName : ""));
    // Succeeds only if the converted native path could be removed.
    return unlink(WinPathToNative(fileName).c_str()) == 0 ? TRUE : FALSE;
}

void ExitProcess(UINT exitCode)
{
    Log("ExitProcess " + std::to_string(exitCode));
    // The throw unwinds out of WinMain, where the test catches ProcessExit and reads its code.
    throw ProcessExit{exitCode};
}

// Moves the clock at once without running the script; entries due by then run at the next
// PeekMessageA.
void Sleep(DWORD ms) { state().now += ms; }

DWORD timeGetTime() { return state().now; }

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT)
{
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    // Each begin raises the balance and each end lowers it, so a paired run leaves 0.
    ++state().timerBalance;
    Log("timeBeginPeriod " + std::to_string(period));
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    --state().timerBalance;
    Log("timeEndPeriod " + std::to_string(period));
    return TIMERR_NOERROR;
}
