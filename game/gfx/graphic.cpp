// Device set-up and mode switching. Every texture lives in the managed pool, so
// a reset needs nothing released first.
#include "gfx/graphic.h"

#include <cstdio>
#include <cstring>

#include "d3dx8.h"
#include "gfx/logs.h"
#include "win32.h"

// The one device state that every function below reads and writes; GraphicInit fills it before any
// of the others is called.
GraphicState graphic;

namespace {

// Refresh rates tried in this order; the final 0 matches a mode that reports no rate of its own.
const UINT kRefreshPreference[] = {60, 75, 85, 0};
// The candidate list of ChooseDisplayMode holds at most this many modes.
constexpr int kMaxModeCandidates = 63;

// Zeroed first, so Windowed and the refresh rate stay 0 until MakeFullscreenParams or
// MakeWindowedParams sets them; the back buffer always has the game's fixed size and a 16-bit
// depth buffer.
D3DPRESENT_PARAMETERS MakeCommonParams(D3DFORMAT format)
{
    D3DPRESENT_PARAMETERS p;
    std::memset(&p, 0, sizeof p);
    p.BackBufferWidth = kScreenWidth;
    p.BackBufferHeight = kScreenHeight;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.hDeviceWindow = nullptr;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return p;
}

// Uses screenMode as ChooseAdapter left it, so it only holds a chosen mode after GraphicInit has
// run.
D3DPRESENT_PARAMETERS MakeFullscreenParams()
{
    D3DPRESENT_PARAMETERS p = MakeCommonParams(graphic.screenMode.Format);
    p.Windowed = FALSE;
    p.FullScreen_RefreshRateInHz = graphic.screenMode.RefreshRate;
    return p;
}

// Takes the desktop's format; a windowed device must have a refresh rate of 0.
D3DPRESENT_PARAMETERS MakeWindowedParams()
{
    D3DPRESENT_PARAMETERS p = MakeCommonParams(graphic.desktopMode.Format);
    p.Windowed = TRUE;
    p.FullScreen_RefreshRateInHz = 0;
    return p;
}

void WriteModeLines(const char* prefix, const D3DDISPLAYMODE& mode)
{
    InfoLogPrint("%sSIZE %d * %d\n", prefix, mode.Width, mode.Height);
    InfoLogPrint("%sScreen Format %d \n", prefix, mode.Format);
    InfoLogPrint("%sR_Rate %d \n", prefix, mode.RefreshRate);
}

} // namespace

// Formats form the outer loop, so the candidates come grouped in preference order and, within a
// format, in enumeration order. Returns the chosen candidate's index plus one, or 0 with a
// fallback mode. Example: candidates X8R8G8B8 at 75 and R5G6B5 at 60 give 60 first in the rate
// loop, so index 1 is chosen and 2 returned.
int ChooseDisplayMode(IDirect3D8* d3d, UINT adapter, D3DDISPLAYMODE* mode)
{
    static const D3DFORMAT kOrder16[] = {D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                                         D3DFMT_X4R4G4B4, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    static const D3DFORMAT kOrder32[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,
                                         D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X4R4G4B4};
    const D3DFORMAT* order = kScreenDepthPreference == 16 ? kOrder16 : kOrder32;

    D3DDISPLAYMODE candidates[kMaxModeCandidates];
    int count = 0;
    const UINT modeCount = d3d->GetAdapterModeCount(adapter);
    for (int f = 0; f < 6; ++f) {
        // Once 63 candidates are collected, the formats still to come add none.
        for (UINT m = 0; m < modeCount && count < kMaxModeCandidates; ++m) {
            D3DDISPLAYMODE dm;
            if (FAILED(d3d->EnumAdapterModes(adapter, m, &dm)))
                continue;
            if (dm.Width != kScreenWidth || dm.Height != kScreenHeight || dm.Format != order[f])
                continue;
            // Windowed is FALSE here: the mode must work as a full-screen HAL display and
            // back-buffer format.
            if (FAILED(d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, dm.Format, dm.Format, FALSE)))
                continue;
            candidates[count++] = dm;
        }
    }

    InfoLogPrint("--------------\n");
    for (int i = 0; i < count; ++i) {
        InfoLogPrint("SIZE %d * %d\n", candidates[i].Width, candidates[i].Height);
        InfoLogPrint("Format %d \n", candidates[i].Format);
        InfoLogPrint("R_Rate %d \n", candidates[i].RefreshRate);
        InfoLogPrint("--------------\n");
    }

    // The refresh rate decides first, the format order second.
    for (UINT rate : kRefreshPreference) {
        for (int i = 0; i < count; ++i) {
            if (candidates[i].RefreshRate == rate) {
                *mode = candidates[i];
                return i + 1;
            }
        }
    }
    // The fallback is 16-bit at the screen size with rate 0; the 0 return tells ChooseAdapter that
    // no mode of this adapter matched.
    mode->Width = kScreenWidth;
    mode->Height = kScreenHeight;
    mode->RefreshRate = 0;
    mode->Format = D3DFMT_R5G6B5;
    return 0;
}

// The first adapter with a matching mode wins. When none has one, adapter 0 is returned while mode
// holds the fallback of the last adapter tried; with no adapters the mode is zeroed.
UINT ChooseAdapter(IDirect3D8* d3d, D3DDISPLAYMODE* mode)
{
    const UINT n = d3d->GetAdapterCount();
    InfoLogPrint("max adapter %d----\n", n);
    if (n == 0)
        std::memset(mode, 0, sizeof *mode);
    for (UINT i = 0; i < n; ++i) {
        D3DADAPTER_IDENTIFIER8 id;
        std::memset(&id, 0, sizeof id);
        d3d->GetAdapterIdentifier(i, D3DENUM_NO_WHQL_LEVEL, &id);
        // The identifier strings come from the driver: make sure they end.
        id.Driver[sizeof id.Driver - 1] = '\0';
        id.Description[sizeof id.Description - 1] = '\0';
        InfoLogPrint("adapter %d:%s %s\n", i, id.Driver, id.Description);
        if (ChooseDisplayMode(d3d, i, mode) > 0) {
            InfoLogPrint("use adapter %d\n", i);
            WriteModeLines("use ", *mode);
            InfoLogPrint("--------------\n");
            return i;
        }
    }
    InfoLogPrint("use adapter %d\n", 0);
    WriteModeLines("use ", *mode);
    InfoLogPrint("use Warning! This Device not support Direct3D HAL mode\n");
    InfoLogPrint("--------------\n");
    return 0;
}

// Returns the first of the two formats that the HAL accepts as a texture on this adapter format.
// The log shows D3DFMT_UNKNOWN when neither passes, yet A4R4G4B4 is returned then all the same.
D3DFORMAT ChooseTextureFormat(IDirect3D8* d3d, UINT adapter, D3DFORMAT adapterFormat)
{
    static const D3DFORMAT kOrder16[] = {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    static const D3DFORMAT kOrder32[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    const D3DFORMAT* order = kTextureDepthPreference == 16 ? kOrder16 : kOrder32;

    D3DFORMAT result = D3DFMT_UNKNOWN;
    for (int i = 0; i < 2; ++i) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat, 0, D3DRTYPE_TEXTURE, order[i]))) {
            result = order[i];
            break;
        }
    }
    InfoLogPrint("use Texture Format %d \n", result);
    return result == D3DFMT_UNKNOWN ? D3DFMT_A4R4G4B4 : result;
}

// Every failure to create the Direct3D object or the device logs the error, closes the info log,
// shows a message box and ends the process, so the function returns only with a device.
void GraphicInit(HWND hwnd, bool fullscreen)
{
    graphic.hwnd = hwnd;
    graphic.adapter = 0;
    graphic.d3d = nullptr;
    graphic.device = nullptr;
    graphic.textureFormat = D3DFMT_UNKNOWN;
    graphic.windowedUnsupported = false;
    graphic.isFullscreen = false;

    InfoLogOpen();

    graphic.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (graphic.d3d == nullptr) {
        ErrorLogPrint("Direct3Dオブジェクトの作成に失敗しました\n");
        InfoLogClose();
        MessageBoxA(nullptr, "Direct3Dオブジェクトの作成に失敗しました。", "init", MB_OK | MB_ICONSTOP);
        ExitProcess(kFatalExitCode);
    }

    graphic.adapter = ChooseAdapter(graphic.d3d, &graphic.screenMode);
    // The desktop mode serves windowed play; if the HAL refuses it windowed, the flag set here
    // forces full screen both now and in GraphicSetFullscreen.
    graphic.d3d->GetAdapterDisplayMode(graphic.adapter, &graphic.desktopMode);
    if (FAILED(graphic.d3d->CheckDeviceType(graphic.adapter, D3DDEVTYPE_HAL, graphic.desktopMode.Format,
                                            graphic.desktopMode.Format, TRUE)))
        graphic.windowedUnsupported = true;

    // The full-screen format is the adapter format of the check, also when
    // running windowed.
    graphic.textureFormat = ChooseTextureFormat(graphic.d3d, graphic.adapter, graphic.screenMode.Format);

    if (fullscreen || graphic.windowedUnsupported) {
        graphic.presentParams = MakeFullscreenParams();
        graphic.isFullscreen = true;
    } else {
        graphic.presentParams = MakeWindowedParams();
        graphic.isFullscreen = false;
    }

    // Hardware vertex processing is tried first, and software vertex processing only if that
    // fails.
    HRESULT hr = graphic.d3d->CreateDevice(graphic.adapter, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                           &graphic.presentParams, &graphic.device);
    if (FAILED(hr))
        hr = graphic.d3d->CreateDevice(graphic.adapter, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                       &graphic.presentParams, &graphic.device);
    if (FAILED(hr)) {
        char name[256];
        D3DXGetErrorStringA(hr, name, sizeof name);
        char message[1024];
        snprintf(message, sizeof message,
                 "Direct3Dの初期化に失敗しました:%s\n1.最新のバージョンのDirectXをインストールして下さい\n"
                 "2.ビデオカードが推奨環境を満たしているか確認して下さい",
                 name);
        ErrorLogPrint("%s", message);
        InfoLogClose();
        MessageBoxA(nullptr, message, "GraphicInit", MB_OK | MB_ICONSTOP);
        graphic.d3d->Release();
        graphic.d3d = nullptr;
        ExitProcess(kFatalExitCode);
    }

    GraphicReportCaps(graphic.device);
    InfoLogClose();
}

// A request for windowed mode when that is unsupported keeps full screen and resets nothing.
// Otherwise the parameters are stored even without a device. The function returns 0 on every path.
int GraphicSetFullscreen(bool on)
{
    if (graphic.windowedUnsupported && !on) {
        graphic.isFullscreen = true;
        return 0;
    }
    graphic.presentParams = on ? MakeFullscreenParams() : MakeWindowedParams();
    graphic.isFullscreen = on;
    if (graphic.device == nullptr)
        return 0;
    // A failed reset is not acted on here: the next frame finds the device
    // wanting a reset and follows the device-loss protocol.
    graphic.device->Reset(&graphic.presentParams);
    GraphicAfterReset();
    if (on) {
        SetWindowPos(graphic.hwnd, HWND_TOPMOST, 0, 0, kScreenWidth, kScreenHeight, 0);
        graphic.device->ShowCursor(FALSE);
    } else {
        // The outer size adds the fixed frame on both sides and the caption, so that the client
        // area matches the back buffer.
        SetWindowPos(graphic.hwnd, HWND_NOTOPMOST, 0, 0, kScreenWidth + 2 * GetSystemMetrics(SM_CXFIXEDFRAME),
                     kScreenHeight + 2 * GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION),
                     SWP_FRAMECHANGED);
        graphic.device->ShowCursor(TRUE);
    }
    return 0;
}

// In full screen this moves the window up by the frame and caption height, so that its top edge
// sits above the screen.
int GraphicAfterReset()
{
    if (graphic.isFullscreen)
        SetWindowPos(graphic.hwnd, HWND_TOPMOST, 0, -(GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION)),
                     kScreenWidth, kScreenHeight, 0);
    return 0;
}

// The device is released before the Direct3D object that created it.
void GraphicRelease()
{
    ComRelease(graphic.device);
    ComRelease(graphic.d3d);
}
