// The test side of the fake backend: a virtual clock, a scripted message queue,
// adapters and failures that a test describes, and a record of calls.
// Everything is reset by fake::Reset(); tests own the state between resets.
#pragma once

#include "d3d8.h"
#include "win32.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class InputScript;

namespace fake {

// Thrown by ExitProcess so that a fatal exit ends WinMain, not the test process.
struct ProcessExit {
    UINT code;
};

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

struct WindowRecord {
    std::string className;
    std::string title;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND insertAfter = nullptr;
    WNDPROC proc = nullptr;
};

struct AdapterDesc {
    std::string driver = "fake.dll";
    std::string description = "Fake Display Adapter";
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // CheckDeviceType(windowed TRUE) on the desktop format succeeds.
    bool windowedOk = true;
    // Back-buffer formats CheckDeviceType(windowed FALSE) accepts; empty = all.
    std::vector<D3DFORMAT> fullscreenFormats;
    // Texture formats CheckDeviceFormat accepts, in no particular order.
    std::vector<D3DFORMAT> textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8,
                                             D3DFMT_X4R4G4B4, D3DFMT_R5G6B5};
    D3DCAPS8 caps{};
    UINT textureMemory = 64u << 20;
};

struct Config {
    // Direct3DCreate8 returns null.
    bool direct3dCreateFails = false;
    std::vector<AdapterDesc> adapters;
    // CreateDevice results with hardware and with software vertex processing.
    HRESULT createDeviceHardware = D3D_OK;
    HRESULT createDeviceSoftware = D3D_OK;
    // TestCooperativeLevel answers these in turn, then D3D_OK.
    std::deque<HRESULT> cooperativeLevel;
    // Reset and Clear answer this; Present answers the queue in turn, then D3D_OK.
    HRESULT resetResult = D3D_OK;
    HRESULT clearResult = D3D_OK;
    std::deque<HRESULT> presentResults;
    // Frame metrics of the fake window system.
    int fixedFrameX = 3, fixedFrameY = 3, captionHeight = 19;
    int screenWidth = 1024, screenHeight = 768;
    // Called by every Present, after the frame's scene work and before a
    // requested scene switch: where a replay reads the game's state and sets
    // the keys of the next frame.
    std::function<void()> onPresent;
    // False: draws are neither recorded nor rasterised (long replays and
    // benchmarks of the game logic).
    bool recordDraws = true;
    // Called with every call line as it is recorded: where a test looks at
    // what else has happened by then (a file written, a state changed).
    std::function<void(const std::string&)> onCall;
    // The hit-box choice as the real backends keep it between runs
    // (PlayerOptionHitBox): here in memory, so no test writes options.ini.
    bool hitBoxOption = false;
};

// One DrawPrimitiveUP as the device saw it: the vertices of the format 0x144
// and the device state at that moment.
struct DrawVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};

struct DrawRecord {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    UINT stride;
    DWORD vertexShader;
    std::vector<DrawVertex> vertices;
    IDirect3DBaseTexture8* texture; // stage 0, not referenced
    DWORD renderStates[256];
    DWORD stageStates[32]; // stage 0
};

// Resets the clock (to 10000 ms), the queue, the records and the configuration
// (one adapter with 640x480 modes X8R8G8B8 and R5G6B5 at 60 Hz).
void Reset();
Config& config();

// ---- Clock and script ----
DWORD Now();
void SetNow(DWORD ms);
void Advance(DWORD ms);
// Runs action when the virtual clock reaches time (checked by PeekMessageA).
void At(DWORD time, std::function<void()> action);
// Posts a message to the first window at the given time.
void PostAt(DWORD time, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// When the clock reaches this time, WM_CLOSE is posted once (a safety net for
// tests that run WinMain). 0 = no limit.
void SetTimeLimit(DWORD ms);
bool TimeLimitHit();
// Delivers a message straight to the window procedure, as the system does for
// sent messages.
LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

// ---- Records ----
// Platform calls in order, one short line each ("CreateWindowExA Quillfen",
// "DeleteFileA error.log", "Present", "timeBeginPeriod 1", ...), and the last
// release of the objects shutdown lets go of ("Release texture 64x64",
// "Release device", "Release keyboard", "Release pad", "CloseDown",
// "Release graph").
std::vector<std::string>& Calls();
// Index of the first call line starting with prefix, or -1.
int FindCall(const std::string& prefix, int from = 0);
int CountCalls(const std::string& prefix);
std::vector<MessageBoxRecord>& MessageBoxes();
std::vector<WindowRecord>& Windows();
HWND MainWindow();
HWND CaptureWindow();
// Balance of timeBeginPeriod/timeEndPeriod calls.
int TimerPeriodBalance();
// The cursor the last SetCursor set (null: hidden).
HCURSOR Cursor();
// Live Direct3D objects (the object, devices) not yet released to zero.
int LiveD3DObjects();
// The device most recently created (not referenced), or null.
IDirect3DDevice8* LastDevice();
// Presentation parameters the last CreateDevice or Reset received.
D3DPRESENT_PARAMETERS LastPresentParams();

// ---- Headless replays ----
// Runs the game from power-on with the keys of `script`, drawing nothing: the
// keys of each drawn frame are on the keyboard before it, and afterFrame(frame)
// runs as each frame is presented, where a caller reads the game's state and
// may end the game (quitRequested). Resets the fake first; returns WinMain's
// result.
int RunScript(const InputScript& script, const std::function<void(uint32_t frame)>& afterFrame);

} // namespace fake
