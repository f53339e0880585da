// State shared by the web backend's files. One page, one canvas, one game.
#pragma once

#include <cstdint>
#include <string>

#include "com.h"
#include "win32.h"

namespace webplat {

// The one window the game creates (HWND is a pointer to this).
struct Window {
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    bool captured = false;
    bool focused = true;
};

Window* MainWindow();
HWND ToHandle(Window* w);

// Milliseconds since the page started (never 0 after the first millisecond).
DWORD NowMs();

// Hands control back to the browser until the next tick of the millisecond
// clock: events, drawing and audio run meanwhile.
void WaitForNextMillisecond();
// Called as the device starts a frame (its Clear): the wait above knows from it
// when the next frame can be due.
void FrameStarted();

// Queues a window message (key, mouse, focus, music notice) in arrival order.
void Enqueue(UINT message, WPARAM wParam, LPARAM lParam);

// The 256-entry keyboard state by DIK code, kept from the page's key events.
const unsigned char* KeyboardState();

// Drawn frames: the number of the frame being drawn (1 = the first), moved on
// by every Present; scripted input reads by it.
uint32_t PresentedFrame();
void InputFramePresented();
// The page's ?script= text, when one was given: the keyboard then reports it.
bool InputScriptFromPage();

// Key tables: a KeyboardEvent.code name to the virtual-key code of window
// messages and the DIK scan code of the keyboard state; 0 when it has none.
int CodeToVirtualKey(const char* code);
unsigned char CodeToDik(const char* code);

IUnknown* NewPerformance();
IUnknown* NewLoader();
IUnknown* NewFilterGraph();

} // namespace webplat
