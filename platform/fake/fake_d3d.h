// The fake Direct3D 8 device class, visible to the fake backend's files and to
// tests that inspect what the game set on the device.
#pragma once

#include "d3d8.h"
#include "d3d_device_base.h"
#include "fake_platform.h"
#include "platform_common.h"
#include "ref_raster.h"

#include <vector>

class FakeDevice : public qzplat::DeviceBase {
public:
    FakeDevice(const D3DPRESENT_PARAMETERS& params, const fake::AdapterDesc& adapter);

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;

    const D3DPRESENT_PARAMETERS& Params() const { return params_; }
    int Presents() const { return presents_; }
    DWORD RenderState(D3DRENDERSTATETYPE s) const { return states_.Render(s); }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t) const { return states_.Stage(stage, t); }
    IDirect3DBaseTexture8* Texture(DWORD stage) const { return states_.Texture(stage); }
    DWORD VertexShader() const { return vertexShader_; }
    // What the last ShowCursor asked for (TRUE until then).
    BOOL CursorShown() const { return cursorShown_; }

    // Every DrawPrimitiveUP since the device was made (or ClearDraws), with the
    // state it was drawn with.
    const std::vector<fake::DrawRecord>& Draws() const { return draws_; }
    void ClearDraws() { draws_.clear(); }
    // The back buffer as Direct3D's rules draw it: 640x480 ARGB, top row first.
    const std::vector<uint32_t>& BackBuffer() const { return backBuffer_; }
    uint32_t Pixel(int x, int y) const { return backBuffer_[static_cast<size_t>(y) * 640 + x]; }
    // Textures made on this device and not yet released.
    int LiveTextures() const;

protected:
    ~FakeDevice() override;

private:
    fake::AdapterDesc adapter_;
    int presents_ = 0;
    BOOL cursorShown_ = TRUE;
    std::vector<fake::DrawRecord> draws_;
    std::vector<uint32_t> backBuffer_;
};
