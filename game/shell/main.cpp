// WinMain and WndProc. Everything runs on this one thread; the frame tick runs
// whenever no window message is waiting.
#include "shell/main.h"

#include <new>

#include "gfx/bitmap_font.h"
#include "gfx/graphic.h"
#include "gfx/logs.h"
#include "effects/floating_text.h"
#include "effects/particles.h"
#include "input/input.h"
#include "play/game_state.h"
#include "play/loading_scene.h"
#include "play/ranking.h"
#include "player_options.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/disp_ini.h"
#include "shell/frame.h"
#include "shell/pause.h"
#include "shell/scene.h"
#include "sound/music.h"
#include "sound/sound.h"

// Also the start of the frame-rate caption that MeasureFrameRate writes into the title bar when
// windowed.
const char* const kWindowClassName = "Quillfen";
const char* const kWindowTitle = "クイルフェンゾルダー　-クイルフェンの逆襲- Ver1.0";

HINSTANCE instanceHandle;
HWND mainWindow;
// Nonzero ends the message loop in WinMain; Escape reaching ApplyGlobalKey and WM_CLOSE both set
// it.
int quitRequested;
// Both are filled from disp.ini before StartUp; when the file is missing they keep their zero
// start, so the game opens windowed and without texture saving.
int fullScreenAtStart;
int textureSavingMode;
CSound* soundEffects;

namespace {

constexpr int kGameIconResource = 103;
// Equals kMusicEventMessage (both WM_APP + 1), the message the music graph posts its events with,
// so this case hands them to the player.
constexpr UINT kMediaEventMessage = WM_APP + 1;

// False from RequestScene until the next tick's MarkSceneRunning, so input reaches neither the old
// scene after it asked to switch nor the new one before its init has run.
bool SceneTakesEvents()
{
    return IsSceneRunning() && !IsSwitchRequested();
}

// Reached only for keys that neither the scene nor the pause took: F2 restores 16 ms pacing, F8
// removes it, F3 flips the hit-box display between 0 and 1 and stores it as a player option, F4
// toggles full screen.
void ApplyGlobalKey(WPARAM key)
{
    switch (key) {
    case VK_ESCAPE:
        quitRequested = 1;
        break;
    case VK_F2:
        SetFramePacing(60);
        break;
    case VK_F3:
        gameState.showHitBox = gameState.showHitBox ? 0 : 1;
        PlayerOptionSetHitBox(gameState.showHitBox != 0);
        break;
    case VK_F4:
        GraphicSetFullscreen(!graphic.isFullscreen);
        break;
    case VK_F8:
        SetFramePacing(0);
        break;
    default:
        break;
    }
}

// The order is scene, then pause, then global keys: a scene returning nonzero consumes the key,
// and PauseHandleKey returning true for Escape in a stage makes it a pause instead of a quit.
void HandleKeyDown(WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    if (SceneTakesEvents() && onKeyDown != nullptr)
        handled = onKeyDown(wParam, lParam);
    if (!handled && !PauseHandleKey(wParam, lParam))
        ApplyGlobalKey(wParam);
}

// Coordinates are unpacked as signed values, so a captured drag past the left or top edge gives a
// negative x or y; wParam carries the button and modifier flags.
void ForwardMouse(MouseCallback slot, LPARAM lParam, WPARAM wParam)
{
    if (SceneTakesEvents() && slot != nullptr)
        slot(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<unsigned>(wParam));
}

void CreateMainWindow(HINSTANCE instance)
{
    WNDCLASSA wc;
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kGameIconResource));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kWindowClassName;
    RegisterClassA(&wc);

    // The style has no sizing border, so the fixed frame and caption metrics are added around a
    // 640 by 480 client area.
    const int width = 640 + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
    const int height = 480 + 2 * GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION);
    mainWindow = CreateWindowExA(0, kWindowClassName, kWindowTitle, WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, instance, nullptr);
}

// The subsystems come up in this fixed order; each later one may rely on the
// ones before it.
void StartUp()
{
    // With nothrow a failed allocation leaves soundEffects null instead of throwing.
    soundEffects = new (std::nothrow) CSound(mainWindow);
    GraphicInit(mainWindow, fullScreenAtStart != 0);
    InitImagePool(graphic.device, graphic.textureFormat);
    // Texture saving loads the large images as 16-bit A4R4G4B4; otherwise they use the device's
    // own texture format.
    InitLargeImages(graphic.device, textureSavingMode ? D3DFMT_A4R4G4B4 : graphic.textureFormat);
    FloatingTextClearAll();
    BitmapFontReset();
    musicPlayer.Init(mainWindow);
    SetFillDevice(graphic.device);
    RankingLoad();
    SetActiveWindow(mainWindow);
    InputInit(mainWindow);
    elapsedMs = 0;
    // A zero lastFrameTime makes the first FrameTick only record the time, so the first frame is
    // not paced from a stale clock value.
    lastFrameTime = 0;
    frameIntervalMs = 16;
    targetFps = 60;
    PauseReset();
    StartFirstScene();
}

void ShutDown()
{
    // The ranking is saved before any subsystem is released.
    RankingSave();
    InputRelease();
    ReleaseImagePool();
    ReleaseLargeImages();
    ParticleClearAll();
    GraphicRelease();
    delete soundEffects;
    soundEffects = nullptr;
    musicPlayer.Uninit();
}

} // namespace

void ReadDisplaySettings()
{
    DispIniRead(kDispIniName, &fullScreenAtStart, &textureSavingMode);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    instanceHandle = instance;
    quitRequested = 0;
    // The first pictures decode on another core while the window, the sound
    // and the graphics device come up.
    LoadingPrefetchImages();
    CreateMainWindow(instance);
    // The logs are emptied before start-up, so the log files hold only this run's messages.
    ErrorLogDelete();
    DebugLogDelete();
    // Must come before StartUp: GraphicInit reads fullScreenAtStart and InitLargeImages reads
    // textureSavingMode.
    ReadDisplaySettings();
    StartUp();
    // Sets the system timer to its finest period so timeGetTime steps finely enough for 16 and 17
    // ms pacing; EndTimerResolution undoes it after the loop.
    BeginTimerResolution();

    MSG msg;
    while (quitRequested == 0) {
        // Waiting messages are all handled before the next tick; the tick runs only on an empty
        // queue, and the loop never blocks.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            FrameTick();
        }
    }

    EndTimerResolution();
    ShutDown();
    return 0;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ACTIVATE:
        InputActivate(wParam);
        PauseWindowActivate(wParam);
        break;
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        PauseRepaint();
        break;
    case WM_CLOSE:
        quitRequested = 1;
        // Returning without DefWindowProcA keeps the window from being destroyed; the loop ends
        // through quitRequested and ShutDown runs with the window still alive.
        return 1;
    case WM_SETCURSOR:
        // The cursor is hidden; in full screen returning 1 keeps DefWindowProcA from handling the
        // message, while windowed it goes on to DefWindowProcA.
        SetCursor(nullptr);
        if (graphic.isFullscreen)
            return 1;
        break;
    case WM_LBUTTONDOWN:
        // Capture makes the matching button-up arrive even outside the window; the up cases
        // forward it only while this window holds the capture.
        SetCapture(hwnd);
        ForwardMouse(onLButtonDown, lParam, wParam);
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) {
            ForwardMouse(onLButtonUp, lParam, wParam);
            ReleaseCapture();
        }
        break;
    case WM_RBUTTONDOWN:
        SetCapture(hwnd);
        ForwardMouse(onRButtonDown, lParam, wParam);
        break;
    case WM_RBUTTONUP:
        if (GetCapture() == hwnd) {
            ForwardMouse(onRButtonUp, lParam, wParam);
            ReleaseCapture();
        }
        break;
    case WM_MOUSEMOVE:
        ForwardMouse(onMouseMove, lParam, wParam);
        break;
    case WM_CHAR:
        if (SceneTakesEvents() && onChar != nullptr)
            onChar(static_cast<char>(wParam & 0xFF), lParam);
        break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_SELECT:
    case WM_IME_CHAR:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP:
        if (SceneTakesEvents() && onImeMessage != nullptr)
            onImeMessage(msg, wParam, lParam);
        HandleKeyDown(wParam, lParam);
        break;
    case WM_KEYDOWN:
        HandleKeyDown(wParam, lParam);
        break;
    case kMediaEventMessage:
        musicPlayer.HandleMediaEvent();
        break;
    default:
        break;
    }
    // Every message except WM_CLOSE and full-screen WM_SETCURSOR reaches DefWindowProcA, handled
    // or not.
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
