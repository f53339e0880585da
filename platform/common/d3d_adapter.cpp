// The one-adapter Direct3D object (see d3d_adapter.h).
#include "d3d_adapter.h"

#include <cstring>

namespace qzplat {

// Every caps field not set below stays zero, so the game reads any feature left out as
// unsupported; hardwareDevCaps is ORed into DevCaps on top of the flags that every device here
// reports.
D3DCAPS8 DrawingCaps(DWORD maxTextureSize, DWORD hardwareDevCaps)
{
    D3DCAPS8 c;
    std::memset(&c, 0, sizeof c);
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                hardwareDevCaps;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_COLORPERSPECTIVE;
    // One set of blend factors serves both the source and the destination side of the blend.
    const DWORD blend = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                        D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                        D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
                        D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;
    c.SrcBlendCaps = blend;
    c.DestBlendCaps = blend;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                      D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD;
    // A single size bounds the width, the height, the aspect ratio and the repeat count alike;
    // with 2048, for instance, a 2048x1 texture passes.
    c.MaxTextureWidth = c.MaxTextureHeight = maxTextureSize;
    c.MaxTextureAspectRatio = maxTextureSize;
    c.MaxTextureRepeat = maxTextureSize;
    // Only one texture and one blend stage are offered.
    c.MaxTextureBlendStages = 1;
    c.MaxSimultaneousTextures = 1;
    c.MaxActiveLights = 0; // no fixed-function lighting: pre-transformed vertices only
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 1;
    return c;
}

bool IsDisplayFormat(D3DFORMAT f)
{
    // These are the two formats that EnumAdapterModes lists: mode 0 is 32-bit, mode 1 is 16-bit.
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5;
}

bool IsTextureFormat(D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_X4R4G4B4 ||
           f == D3DFMT_R5G6B5;
}

// Adapter 0 is the only adapter. The identifier is zeroed first so that fields not copied read as
// zero, and then both name arrays are copied whole from facts_.
HRESULT SingleAdapterDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id)
{
    if (adapter != 0 || id == nullptr)
        return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    std::memcpy(id->Driver, facts_.driver, sizeof id->Driver);
    std::memcpy(id->Description, facts_.description, sizeof id->Description);
    return D3D_OK;
}

HRESULT SingleAdapterDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out)
{
    // The bound of 2 matches GetAdapterModeCount. Both modes are 640x480 at the desktop's refresh
    // rate and differ only in format.
    if (adapter != 0 || mode >= 2 || out == nullptr)
        return D3DERR_INVALIDCALL;
    *out = {640, 480, facts_.desktop.RefreshRate, mode == 0 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5};
    return D3D_OK;
}

HRESULT SingleAdapterDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter != 0 || mode == nullptr)
        return D3DERR_INVALIDCALL;
    *mode = facts_.desktop;
    return D3D_OK;
}

HRESULT SingleAdapterDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                               D3DFORMAT backBufferFormat, BOOL)
{
    // A bad adapter or device type gives INVALIDCALL, while a format pairing the device cannot
    // show gives NOTAVAILABLE.
    if (adapter != 0 || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    // The back buffer must have the display's format, except that an X8R8G8B8 display also takes
    // an A8R8G8B8 back buffer. An R5G6B5 display with an X8R8G8B8 back buffer is refused.
    const bool ok = IsDisplayFormat(displayFormat) &&
                    (backBufferFormat == displayFormat ||
                     (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8));
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT SingleAdapterDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                 D3DRESOURCETYPE rtype, D3DFORMAT format)
{
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
        return D3DERR_INVALIDCALL;
    // Only usage 0 passes, so any usage flag makes the answer NOTAVAILABLE, and only textures and
    // surfaces in one of IsTextureFormat's formats are accepted.
    if (usage == 0 && (rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_SURFACE) && IsTextureFormat(format))
        return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT SingleAdapterDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps)
{
    if (adapter != 0 || caps == nullptr)
        return D3DERR_INVALIDCALL;
    *caps = facts_.caps;
    return D3D_OK;
}

HRESULT SingleAdapterDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD,
                                            D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device)
{
    // The out pointer is checked before it is written. It is then cleared, so that every later
    // failure leaves it null.
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || params == nullptr)
        return D3DERR_INVALIDCALL;
    // The back buffer size is fixed at 640x480, so any other size is refused rather than scaled.
    if (params->BackBufferWidth != 640 || params->BackBufferHeight != 480)
        return D3DERR_NOTAVAILABLE;
    *device = NewDevice(*params);
    // NewDevice may return null, and that is reported as NOTAVAILABLE.
    return *device != nullptr ? D3D_OK : D3DERR_NOTAVAILABLE;
}

} // namespace qzplat
