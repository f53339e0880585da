// The fake Direct3D 8 object and device: adapters and modes described by the
// test, switchable failures, and every device call recorded.
#include "fake_d3d.h"

#include "fake_internal.h"
#include "mem_texture.h"
#include "pause_picture.h"
#include "pixel_formats.h"

#include <algorithm>
#include <cstring>

using namespace fake;

// The back buffer is always 640x480, filled with opaque black, whatever size the present
// parameters ask for; liveD3D counts devices and Direct3D objects together.
FakeDevice::FakeDevice(const D3DPRESENT_PARAMETERS& params, const AdapterDesc& adapter)
    : DeviceBase(params), adapter_(adapter), backBuffer_(640 * 480, 0xFF000000u)
{
    ++state().liveD3D;
}

namespace {
// A single count for every fake device, so LiveTextures on any device reports textures made by all
// of them.
int liveTextures = 0;

// A texture of the fake device: memory only, counted so tests see leaks.
class FakeTexture : public memtex::MemTexture {
public:
    FakeTexture(IDirect3DDevice8* device, UINT w, UINT h, UINT levels, D3DFORMAT format, D3DPOOL pool)
        : MemTexture(device, w, h, levels, format, pool), size_(std::to_string(w) + "x" + std::to_string(h))
    {
        ++liveTextures;
    }

protected:
    // Protected, so a texture cannot be deleted directly from outside its class hierarchy.
    ~FakeTexture() override
    {
        --liveTextures;
        // Logs the "WxH" text built at construction, e.g. "Release texture 256x128".
        Log("Release texture " + size_);
    }

private:
    std::string size_;
};
} // namespace

int FakeDevice::LiveTextures() const { return liveTextures; }

FakeDevice::~FakeDevice()
{
    Log("Release device");
    --state().liveD3D;
    // Clears lastDevice only when it is this device, so releasing an older device leaves a newer
    // one reachable.
    if (state().lastDevice == this)
        state().lastDevice = nullptr;
}

HRESULT FakeDevice::TestCooperativeLevel()
{
    // Each call takes one scripted result off the queue, and an empty queue means D3D_OK: the
    // queue {DEVICELOST, DEVICENOTRESET} gives lost, then not-reset, then D3D_OK from then on.
    auto& q = state().config.cooperativeLevel;
    if (q.empty())
        return D3D_OK;
    HRESULT hr = q.front();
    q.pop_front();
    Log(hr == D3DERR_DEVICELOST ? "TestCooperativeLevel lost" : hr == D3DERR_DEVICENOTRESET ? "TestCooperativeLevel notreset" : "TestCooperativeLevel");
    return hr;
}

UINT FakeDevice::GetAvailableTextureMem() { return adapter_.textureMemory; }
// Always fails; the fake device gives no way back to its Direct3D object.
HRESULT FakeDevice::GetDirect3D(IDirect3D8**) { return E_NOTIMPL; }

HRESULT FakeDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    *caps = adapter_.caps;
    return D3D_OK;
}

HRESULT FakeDevice::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    *mode = adapter_.desktop;
    return D3D_OK;
}

BOOL FakeDevice::ShowCursor(BOOL show)
{
    Log(show ? "ShowCursor TRUE" : "ShowCursor FALSE");
    // Returns the previous setting, which starts as TRUE, and never fails.
    BOOL previous = cursorShown_;
    cursorShown_ = show;
    return previous;
}

HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    Log(params->Windowed ? "Reset windowed" : "Reset fullscreen");
    // lastParams records what was asked even when the reset fails, but params_ changes only on
    // success, so Params() keeps the old values after a failed Reset.
    state().lastParams = *params;
    HRESULT hr = state().config.resetResult;
    if (SUCCEEDED(hr))
        params_ = *params;
    return hr;
}

HRESULT FakeDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    // The paused picture is no game frame: neither counted nor handed to the
    // replay's per-frame hook.
    if (state().nextPresentIsPause) {
        state().nextPresentIsPause = false;
        Log("Present pause");
    } else {
        Log("Present");
        ++presents_;
        if (state().config.onPresent)
            state().config.onPresent();
    }
    // Scripted results are taken by every Present, pause pictures included, so a pause uses up one
    // entry.
    auto& q = state().config.presentResults;
    if (q.empty())
        return D3D_OK;
    HRESULT hr = q.front();
    q.pop_front();
    return hr;
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** texture)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const auto& formats = adapter_.textureFormats;
    // A format must be on the adapter's list and also be supported by pixfmt; CheckDeviceFormat
    // looks only at the list.
    const bool known = std::find(formats.begin(), formats.end(), format) != formats.end() && pixfmt::IsSupported(format);
    const D3DCAPS8& caps = adapter_.caps;
    // A zero maximum width or height in the caps means no limit on that side.
    if (!known || !memtex::MemSurface::ValidSize(width, height) ||
        (caps.MaxTextureWidth != 0 && width > caps.MaxTextureWidth) ||
        (caps.MaxTextureHeight != 0 && height > caps.MaxTextureHeight))
        return D3DERR_INVALIDCALL;
    // A device that wants powers of two refuses other sizes, as hardware did.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && ((width & (width - 1)) != 0 || (height & (height - 1)) != 0))
        return D3DERR_INVALIDCALL;
    *texture = new FakeTexture(this, width, height, levels, format, pool);
    return D3D_OK;
}

HRESULT FakeDevice::BeginScene()
{
    Log("BeginScene");
    return D3D_OK;
}

HRESULT FakeDevice::EndScene()
{
    Log("EndScene");
    return D3D_OK;
}

HRESULT FakeDevice::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD)
{
    // Logs the flags in decimal and the colour as eight hex digits, e.g. "Clear 1 FF000000".
    char line[64];
    snprintf(line, sizeof line, "Clear %lu %08X", static_cast<unsigned long>(flags), static_cast<unsigned>(color));
    Log(line);
    // Like the draws, a clear is not carried out while draws are not recorded:
    // filling the frame cost a replay nine tenths of its time.
    if ((flags & D3DCLEAR_TARGET) && state().config.recordDraws)
        std::fill(backBuffer_.begin(), backBuffer_.end(), color);
    return state().config.clearResult;
}

namespace {
// Turns a primitive count into the number of vertices read: a strip or fan of 4 triangles uses 6
// vertices, and a list of 4 uses 12. Unknown types give 0, which DrawPrimitiveUP rejects.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    }
    return 0;
}
} // namespace

HRESULT FakeDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    const UINT count = VertexCount(type, primitiveCount);
    // Only vertex format 0x144 with a 28-byte stride is accepted. These checks come before the
    // recordDraws test, so a bad call fails even when drawing is switched off.
    if (vertices == nullptr || primitiveCount == 0 || count == 0 || vertexShader_ != 0x144 ||
        stride != sizeof(refraster::Vertex))
        return D3DERR_INVALIDCALL;
    // With recording off, a valid draw succeeds without copying or rasterising anything.
    if (!state().config.recordDraws)
        return D3D_OK;
    DrawRecord r;
    r.type = type;
    r.primitives = primitiveCount;
    r.stride = stride;
    r.vertexShader = vertexShader_;
    r.vertices.resize(count);
    // Copies the caller's vertices into the record, so it no longer depends on the caller's
    // buffer.
    std::memcpy(r.vertices.data(), vertices, count * sizeof(DrawVertex));
    // The stage-0 texture, the render states and the stage-0 states are copied as they are now, so
    // later state changes do not alter this record.
    r.texture = states_.Texture(0);
    std::memcpy(r.renderStates, states_.RenderStates(), sizeof r.renderStates);
    std::memcpy(r.stageStates, states_.StageStates(0), sizeof r.stageStates);
    draws_.push_back(std::move(r));
    // Rasterises the same draw into the back buffer under the device's current state, against the
    // fixed 640x480 target.
    refraster::RasterDraw({backBuffer_.data(), 640, 480}, states_.DrawState(), type, primitiveCount,
                          static_cast<const refraster::Vertex*>(vertices));
    return D3D_OK;
}

// ---- The Direct3D object ----

namespace {

class FakeDirect3D : public ComObject<IDirect3D8> {
public:
    FakeDirect3D() { ++state().liveD3D; }

    // Adapters are read from the test config on each call, so a change to the config after
    // creation changes later answers.
    UINT GetAdapterCount() override { return static_cast<UINT>(adapters().size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override
    {
        if (adapter >= adapters().size() || id == nullptr)
            return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof *id);
        // snprintf cuts the driver and description names to the fixed fields and always ends them
        // with a zero byte.
        snprintf(id->Driver, sizeof id->Driver, "%s", adapters()[adapter].driver.c_str());
        snprintf(id->Description, sizeof id->Description, "%s", adapters()[adapter].description.c_str());
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        // An unknown adapter reports zero modes instead of an error.
        return adapter < adapters().size() ? static_cast<UINT>(adapters()[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (adapter >= adapters().size() || mode >= adapters()[adapter].modes.size())
            return D3DERR_INVALIDCALL;
        *out = adapters()[adapter].modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter >= adapters().size())
            return D3DERR_INVALIDCALL;
        *mode = adapters()[adapter].desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT displayFormat, D3DFORMAT, BOOL windowed) override
    {
        if (adapter >= adapters().size())
            return D3DERR_INVALIDCALL;
        // Windowed mode depends only on windowedOk. In fullscreen, an empty format list accepts
        // any display format; otherwise the format must be on the list.
        const AdapterDesc& a = adapters()[adapter];
        if (windowed)
            return a.windowedOk ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (a.fullscreenFormats.empty())
            return D3D_OK;
        return std::find(a.fullscreenFormats.begin(), a.fullscreenFormats.end(), displayFormat) != a.fullscreenFormats.end()
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) override
    {
        if (adapter >= adapters().size())
            return D3DERR_INVALIDCALL;
        // Checks the requested format only against the adapter's texture-format list.
        const auto& f = adapters()[adapter].textureFormats;
        return std::find(f.begin(), f.end(), format) != f.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override
    {
        if (adapter >= adapters().size())
            return D3DERR_INVALIDCALL;
        *caps = adapters()[adapter].caps;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override
    {
        bool hardware = (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
        Log(hardware ? "CreateDevice hardware" : "CreateDevice software");
        *device = nullptr;
        // The scripted result for the requested kind of vertex processing is checked before the
        // adapter index, so a scripted failure is returned even for an adapter that does not
        // exist.
        HRESULT hr = hardware ? state().config.createDeviceHardware : state().config.createDeviceSoftware;
        if (FAILED(hr))
            return hr;
        if (adapter >= adapters().size())
            return D3DERR_INVALIDCALL;
        // lastParams and lastDevice change only when a device is actually made.
        state().lastParams = *params;
        auto* d = new FakeDevice(*params, adapters()[adapter]);
        state().lastDevice = d;
        *device = d;
        return D3D_OK;
    }

protected:
    ~FakeDirect3D() override { --state().liveD3D; }

private:
    // Static, because the list lives in the shared test state and not in the object.
    static const std::vector<AdapterDesc>& adapters() { return state().config.adapters; }
};

} // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    Log("Direct3DCreate8 " + std::to_string(sdkVersion));
    // The SDK version is logged before the switchable failure returns null.
    if (state().config.direct3dCreateFails)
        return nullptr;
    return new FakeDirect3D();
}

void PresentNextAsPausePicture()
{
    // Only the next Present reads and clears this flag, logging it as a pause without counting it
    // as a frame.
    state().nextPresentIsPause = true;
}
