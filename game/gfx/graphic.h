// The Direct3D object and the game's one device: adapter and mode choice,
// windowed/full-screen switching, and what follows a device reset.
#pragma once

#include "d3d8.h"

struct GraphicState {
    HWND hwnd;
    IDirect3D8* d3d;
    IDirect3DDevice8* device;
    UINT adapter;
    D3DDISPLAYMODE screenMode;
    D3DDISPLAYMODE desktopMode;
    bool windowedUnsupported;
    bool isFullscreen;
    D3DFORMAT textureFormat;
    D3DPRESENT_PARAMETERS presentParams;
};

extern GraphicState graphic;

// Fixed settings: each depth preference is 32 or 16 and picks a format order.
constexpr UINT kScreenWidth = 640;
constexpr UINT kScreenHeight = 480;
constexpr int kScreenDepthPreference = 32;
constexpr int kTextureDepthPreference = 32;

// Exit status of the ways out when the graphics device cannot be had (no
// Direct3D object, no device, a reset after device loss failing): a shell, a
// desktop launcher or a script sees the failure as one.
constexpr UINT kFatalExitCode = 1;

void GraphicInit(HWND hwnd, bool fullscreen);
int GraphicSetFullscreen(bool on);
int GraphicAfterReset();
void GraphicRelease();

UINT ChooseAdapter(IDirect3D8* d3d, D3DDISPLAYMODE* mode);
int ChooseDisplayMode(IDirect3D8* d3d, UINT adapter, D3DDISPLAYMODE* mode);
D3DFORMAT ChooseTextureFormat(IDirect3D8* d3d, UINT adapter, D3DFORMAT adapterFormat);

// Writes the device's capabilities to d3dinfo.log (the report support asks for).
void GraphicReportCaps(IDirect3DDevice8* device);
