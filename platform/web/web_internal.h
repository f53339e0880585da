// State shared by the web backend's files. One page, one canvas, one game.
#pragma once

#include <cstdint>
#include <string>

#include "com.h"
#include "d3d8.h"
#include "frame_watch.h"
#include "message_loop.h"
#include "replay_keeper.h"
#include "replay_watch.h"
#include "win32.h"

namespace webplat {

// The one window the game creates (HWND is a pointer to this): the canvas.
using Window = qzplat::GameWindow;

Window* MainWindow();
// After the game has ended: the canvas is free for the game to start again
// (its messages and held keys gone; the page's listeners stay).
void WindowForget();
HWND ToHandle(Window* w);

// Milliseconds since the page started (never 0 after the first millisecond).
DWORD NowMs();

// What the idle loop may sleep through, learnt from the clock readings and the
// device calls only a frame makes (the desktop backend's, compiled here too).
extern qzplat::FrameWatch frameWatch;

// Queues a window message (key, mouse, focus, music notice) in arrival order.
void Enqueue(UINT message, WPARAM wParam, LPARAM lParam);

// The 256-entry keyboard state by DIK code, kept from the page's key events
// and its on-screen controls.
const unsigned char* KeyboardState();
// A key (by KeyboardEvent.code) held or let go on the page's touch screen:
// the keyboard state and, where that changes, the window message a key gives.
void TouchKey(const char* code, bool down);

// The touch screen (web_touch.cpp): what a frame drew that a tap needs to
// know (the title's menu bar), once per presented picture; and everything
// held by touches let go (the page lost its focus, the game starts again).
void TouchSeeDraw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, bool textured);
void TouchPicturePresented(bool gameFrame);
void TouchForget();

// Drawn frames: the number of the frame being drawn (1 = the first), moved on
// by every Present; scripted input reads by it.
uint32_t PresentedFrame();
void InputFramePresented();
// The page's ?script= text, when one was given: the keyboard then reports it.
bool InputScriptFromPage();
// Every finished game's recording goes to the keeper, its frames counted
// from now (each start of the game in the page is a power-on), its keys as
// the default keys the game's bindings stand for.
void KeepReplays(qzplat::ReplayKeeper* keeper, GameKeyboardBindings (*bindings)() = nullptr);
// Watching a recording (--watch FILE in the page's arguments): the keyboard
// plays it, no controller is offered, the viewer's keys and clicks reach the
// game only as the watch lets them, every picture carries the REPLAY sign,
// and the game is closed when the watch is over. Null otherwise.
extern qzplat::ReplayWatch* replayWatch;
void WatchReplay(qzplat::ReplayWatch* watch, const InputScript& script);

// Key tables: a KeyboardEvent.code name to the virtual-key code of window
// messages and the DIK scan code of the keyboard state; 0 when it has none.
int CodeToVirtualKey(const char* code);
unsigned char CodeToDik(const char* code);

IUnknown* NewPerformance();
IUnknown* NewLoader();
IUnknown* NewFilterGraph();

} // namespace webplat
