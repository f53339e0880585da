// Direct3D 8 in a web page: one adapter, the device draws every frame on the
// CPU with the reference rasteriser's rules (the CPU drawing path of the
// desktop backend, pixel for pixel the same) and Present puts the finished
// 640x480 frame into the page's canvas.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "d3d8.h"
#include "device_states.h"
#include "mem_texture.h"
#include "pause_picture.h"
#include "pixel_formats.h"
#include "platform_common.h"
#include "cpu_raster.h"
#include "web_internal.h"

// The page's side: shows a frame of RGBA bytes, and keeps a picture of chosen frames.
EM_JS(void, qz_show_frame, (const uint8_t* rgba, uint32_t frame), { Module.qzShowFrame(rgba, frame); });

namespace webplat {

namespace {

using qzplat::CpuRaster;
using qzplat::CpuTexels;

constexpr DWORD kMaxTextureSize = 8192;

// Set by PresentNextAsPausePicture, taken by the next Present.
bool nextPresentIsPause = false;

// A texture with its level 0 as ARGB words, converted once per change, and
// whether every texel is opaque (the CPU path copies such rows whole).
class WebTexture : public memtex::MemTexture {
public:
    using MemTexture::MemTexture;
    const std::vector<uint32_t>& CpuArgb()
    {
        if (argbVersion_ != Version()) {
            opaque_ = memtex::SurfaceToArgb(*Level(0), argb_);
            argbVersion_ = Version();
        }
        return argb_;
    }
    bool CpuOpaque()
    {
        CpuArgb();
        return opaque_;
    }

private:
    std::vector<uint32_t> argb_;
    unsigned argbVersion_ = 0;
    bool opaque_ = false;
};

// What this backend really does: pre-transformed triangles, one texture stage,
// every blend factor, textures of any size up to the limit.
D3DCAPS8 WebCaps()
{
    D3DCAPS8 c;
    std::memset(&c, 0, sizeof c);
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_COLORPERSPECTIVE;
    const DWORD blend = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                        D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                        D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
                        D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;
    c.SrcBlendCaps = blend;
    c.DestBlendCaps = blend;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                      D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD;
    c.MaxTextureWidth = c.MaxTextureHeight = kMaxTextureSize;
    c.MaxTextureAspectRatio = kMaxTextureSize;
    c.MaxTextureRepeat = kMaxTextureSize;
    c.MaxTextureBlendStages = 1;
    c.MaxSimultaneousTextures = 1;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 1;
    return c;
}

// A rate of 0 is the adapter default: the game then paces itself, as a page must.
const D3DDISPLAYMODE kDesktop = {640, 480, 0, D3DFMT_X8R8G8B8};

bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }

bool IsTextureFormat(D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_X4R4G4B4 ||
           f == D3DFMT_R5G6B5;
}

class WebDevice : public ComObject<IDirect3DDevice8> {
public:
    explicit WebDevice(const D3DPRESENT_PARAMETERS& params)
        : params_(params), states_(params.EnableAutoDepthStencil != FALSE), rgba_(640 * 480)
    {
    }

    HRESULT TestCooperativeLevel() override
    {
        // Only a frame asks: the clock reading before this started one.
        frameWatch.FrameCall();
        return D3D_OK;
    }
    UINT GetAvailableTextureMem() override { return 256u << 20; }
    HRESULT GetDirect3D(IDirect3D8**) override { return E_NOTIMPL; }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        if (caps == nullptr)
            return D3DERR_INVALIDCALL;
        *caps = WebCaps();
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override
    {
        if (mode == nullptr)
            return D3DERR_INVALIDCALL;
        *mode = kDesktop;
        return D3D_OK;
    }
    BOOL ShowCursor(BOOL show) override
    {
        const BOOL previous = cursorShown_;
        cursorShown_ = show;
        return previous;
    }
    // Full screen is the page's business (its button); the device only takes
    // the new parameters.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override
    {
        if (params == nullptr || params->BackBufferWidth != 640 || params->BackBufferHeight != 480)
            return D3DERR_INVALIDCALL;
        params_ = *params;
        return D3D_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override
    {
        // Opaque RGBA bytes for the canvas: alpha plays no part in what is shown.
        const uint32_t* argb = cpu_.Pixels();
        for (size_t i = 0; i < rgba_.size(); ++i) {
            const uint32_t p = argb[i];
            rgba_[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
        // The paused picture is shown but is no game frame: scripts, pictures
        // and the frame count do not move on.
        frameWatch.FrameCall();
        const bool gameFrame = !nextPresentIsPause;
        nextPresentIsPause = false;
        if (!gameFrame)
            frameWatch.Unsettle();
        qz_show_frame(reinterpret_cast<const uint8_t*>(rgba_.data()), gameFrame ? PresentedFrame() : 0);
        if (gameFrame)
            InputFramePresented();
        return D3D_OK;
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override
    {
        if (texture == nullptr)
            return D3DERR_INVALIDCALL;
        *texture = nullptr;
        if (!IsTextureFormat(format) || !pixfmt::IsSupported(format) || !memtex::MemSurface::ValidSize(width, height) ||
            width > kMaxTextureSize || height > kMaxTextureSize)
            return D3DERR_INVALIDCALL;
        *texture = new WebTexture(this, width, height, levels, format, pool);
        return D3D_OK;
    }
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override
    {
        if (surface == nullptr)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (!pixfmt::IsSupported(format) || !memtex::MemSurface::ValidSize(width, height))
            return D3DERR_INVALIDCALL;
        *surface = new memtex::MemSurface(this, width, height, format, D3DPOOL_SYSTEMMEM, nullptr);
        return D3D_OK;
    }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) override
    {
        // No depth test is ever drawn with: only the colour is kept.
        if (flags & D3DCLEAR_TARGET)
            cpu_.Clear(count, rects, color);
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return states_.SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return states_.GetRenderState(state, value);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        return states_.SetTexture(stage, texture);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return states_.SetTextureStageState(stage, type, value);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override
    {
        if (vertices == nullptr || count == 0 || stride != sizeof(refraster::Vertex) || vertexShader_ != 0x144)
            return D3DERR_INVALIDCALL;
        if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
            return D3DERR_INVALIDCALL; // the game draws triangles only
        auto* texture = static_cast<WebTexture*>(memtex::FromBase(states_.Texture(0)));
        CpuTexels texels{nullptr, 0, 0};
        if (texture != nullptr) {
            texels.argb = texture->CpuArgb().data();
            texels.width = static_cast<int>(texture->Level(0)->Width());
            texels.height = static_cast<int>(texture->Level(0)->Height());
            texels.opaque = texture->CpuOpaque();
        }
        cpu_.Draw(states_.DrawState(), texels, type, count, static_cast<const refraster::Vertex*>(vertices));
        return D3D_OK;
    }
    HRESULT SetVertexShader(DWORD handle) override
    {
        vertexShader_ = handle;
        return D3D_OK;
    }

protected:
    ~WebDevice() override = default;

private:
    D3DPRESENT_PARAMETERS params_;
    DeviceStates states_;
    CpuRaster cpu_;
    std::vector<uint32_t> rgba_;
    DWORD vertexShader_ = 0;
    BOOL cursorShown_ = TRUE;
};

class WebDirect3D : public ComObject<IDirect3D8> {
public:
    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override
    {
        if (adapter != 0 || id == nullptr)
            return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof *id);
        snprintf(id->Driver, sizeof id->Driver, "%s", "WebAssembly");
        snprintf(id->Description, sizeof id->Description, "%s", "CPU rasteriser on a 2D canvas");
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? 2 : 0; }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (adapter != 0 || mode >= 2 || out == nullptr)
            return D3DERR_INVALIDCALL;
        *out = {640, 480, kDesktop.RefreshRate, mode == 0 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5};
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || mode == nullptr)
            return D3DERR_INVALIDCALL;
        *mode = kDesktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        const bool ok = IsDisplayFormat(displayFormat) &&
                        (backBufferFormat == displayFormat ||
                         (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8));
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rtype, D3DFORMAT format) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
            return D3DERR_INVALIDCALL;
        if (usage == 0 && (rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_SURFACE) && IsTextureFormat(format))
            return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override
    {
        if (adapter != 0 || caps == nullptr)
            return D3DERR_INVALIDCALL;
        *caps = WebCaps();
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override
    {
        if (device == nullptr)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != 0 || type != D3DDEVTYPE_HAL || params == nullptr)
            return D3DERR_INVALIDCALL;
        if (params->BackBufferWidth != 640 || params->BackBufferHeight != 480)
            return D3DERR_NOTAVAILABLE;
        *device = new WebDevice(*params);
        return D3D_OK;
    }
};

} // namespace

} // namespace webplat

IDirect3D8* Direct3DCreate8(UINT) { return new webplat::WebDirect3D(); }

void PresentNextAsPausePicture() { webplat::nextPresentIsPause = true; }
