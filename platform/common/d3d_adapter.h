// The Direct3D object of a backend with one adapter: the names it gives, the
// desktop's mode, two 640x480 modes (32 and 16 bits) at the desktop's rate,
// and the caps of what the backend's device really draws. The desktop and the
// web backends answer the game's questions the same way from these facts; a
// backend only says what its adapter is and makes its device.
#pragma once

#include "d3d8.h"
#include "platform_common.h"

namespace qzplat {

struct AdapterFacts {
    char driver[MAX_DEVICE_IDENTIFIER_STRING];
    char description[MAX_DEVICE_IDENTIFIER_STRING];
    D3DDISPLAYMODE desktop;
    D3DCAPS8 caps;
};

// The caps of the devices' drawing: pre-transformed triangles, one texture
// stage that modulates or selects, every blend factor and operation, no depth
// test (the game draws in order), textures up to maxTextureSize on a side.
// hardwareDevCaps adds what the renderer underneath does in hardware.
D3DCAPS8 DrawingCaps(DWORD maxTextureSize, DWORD hardwareDevCaps);

// Colour formats the back buffer can have, and the texture formats a texture can.
bool IsDisplayFormat(D3DFORMAT f);
bool IsTextureFormat(D3DFORMAT f);

class SingleAdapterDirect3D : public ComObject<IDirect3D8> {
public:
    // facts must outlive the object.
    explicit SingleAdapterDirect3D(const AdapterFacts& facts) : facts_(facts) {}

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override;
    UINT GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? 2 : 0; }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rtype, D3DFORMAT format) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override;

protected:
    // A device with a 640x480 back buffer of these parameters (one reference),
    // or null when the backend cannot make one.
    virtual IDirect3DDevice8* NewDevice(const D3DPRESENT_PARAMETERS& params) = 0;

private:
    const AdapterFacts& facts_;
};

} // namespace qzplat
