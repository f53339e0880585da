// Direct3D 8 in a web page: one adapter, the device draws every frame on the
// CPU with the reference rasteriser's rules (the CPU drawing path of the
// desktop backend, pixel for pixel the same) and Present puts the finished
// 640x480 frame into the page's canvas.
#include <emscripten.h>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "d3d8.h"
#include "d3d_adapter.h"
#include "d3d_device_base.h"
#include "pause_picture.h"
#include "pixel_formats.h"
#include "platform_common.h"
#include "web_internal.h"

// The page's side: shows a frame of RGBA bytes (or, unchanged, the picture the
// canvas holds already), and keeps a picture of chosen frames.
EM_JS(void, qz_show_frame, (const uint8_t* rgba, uint32_t frame, int changed), {
    Module.qzShowFrame(rgba, frame, changed);
});

namespace webplat {

namespace {

using qzplat::CpuRaster;
using qzplat::CpuTexels;
using qzplat::CpuTexture;

constexpr DWORD kMaxTextureSize = 8192;

// Opaque RGBA bytes for the canvas from ARGB words (B, G, R, A in memory):
// red and blue change places, and alpha plays no part in what is shown.
void ToCanvasBytes(const uint32_t* argb, uint32_t* rgba, size_t n)
{
    size_t i = 0;
#ifdef __wasm_simd128__
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const v128_t p = wasm_v128_load(argb + i);
        const v128_t q = wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(rgba + i, wasm_v128_or(q, opaque));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t p = argb[i];
        rgba[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

// Set by PresentNextAsPausePicture, taken by the next Present.
bool nextPresentIsPause = false;

// The adapter: the CPU drawing path, textures of any size up to the limit,
// and a desktop rate of 0 (the adapter default): the game then paces itself,
// as a page must.
qzplat::AdapterFacts WebAdapter()
{
    qzplat::AdapterFacts facts{};
    snprintf(facts.driver, sizeof facts.driver, "%s", "WebAssembly");
    snprintf(facts.description, sizeof facts.description, "%s", "CPU rasteriser on a 2D canvas");
    facts.desktop = {640, 480, 0, D3DFMT_X8R8G8B8};
    facts.caps = qzplat::DrawingCaps(kMaxTextureSize, 0);
    return facts;
}

const qzplat::AdapterFacts kAdapter = WebAdapter();

class WebDevice : public qzplat::DeviceBase {
public:
    explicit WebDevice(const D3DPRESENT_PARAMETERS& params)
        : DeviceBase(params), rgba_(640 * 480)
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
        *caps = kAdapter.caps;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override
    {
        if (mode == nullptr)
            return D3DERR_INVALIDCALL;
        *mode = kAdapter.desktop;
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
        if (replayWatch != nullptr)
            DrawWatchMark();
        // A frame that repeated the one before, call for call (a still
        // screen), was held back by the drawing path: the canvas shows it
        // already, and nothing is converted or copied again.
        const unsigned long repeatsBefore = cpu_.RepeatedFrames();
        const uint32_t* argb = cpu_.Frame();
        const bool changed = !shown_ || cpu_.RepeatedFrames() == repeatsBefore;
        shown_ = true;
        if (changed)
            ToCanvasBytes(argb, rgba_.data(), rgba_.size());
        // The paused picture is shown but is no game frame: scripts, pictures
        // and the frame count do not move on.
        frameWatch.FrameCall();
        const bool gameFrame = !nextPresentIsPause;
        nextPresentIsPause = false;
        if (!gameFrame)
            frameWatch.Unsettle();
        TouchPicturePresented(gameFrame);
        qz_show_frame(reinterpret_cast<const uint8_t*>(rgba_.data()), gameFrame ? PresentedFrame() : 0, changed ? 1 : 0);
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
        if (!qzplat::IsTextureFormat(format) || !pixfmt::IsSupported(format) || !memtex::MemSurface::ValidSize(width, height) ||
            width > kMaxTextureSize || height > kMaxTextureSize)
            return D3DERR_INVALIDCALL;
        *texture = new CpuTexture(this, width, height, levels, format, pool);
        return D3D_OK;
    }
    // The REPLAY sign over the picture while a recording is watched.
    void DrawWatchMark()
    {
        const std::vector<D3DRECT>& shadow = qzplat::WatchMarkShadow();
        const std::vector<D3DRECT>& letters = qzplat::WatchMarkLetters();
        cpu_.Clear(static_cast<DWORD>(shadow.size()), shadow.data(), qzplat::kWatchMarkShadow);
        cpu_.Clear(static_cast<DWORD>(letters.size()), letters.data(), qzplat::kWatchMarkColour);
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) override
    {
        // No depth test is ever drawn with: only the colour is kept.
        if (flags & D3DCLEAR_TARGET)
            cpu_.Clear(count, rects, color);
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override
    {
        if (const HRESULT hr = CheckTriangleDraw(type, count, vertices, stride); hr != D3D_OK)
            return hr;
        TouchSeeDraw(type, count, vertices, stride, states_.Texture(0) != nullptr);
        const CpuTexels texels = CpuTexture::TexelsOf(static_cast<CpuTexture*>(memtex::FromBase(states_.Texture(0))));
        cpu_.Draw(states_.DrawState(), texels, type, count, static_cast<const refraster::Vertex*>(vertices));
        return D3D_OK;
    }

protected:
    ~WebDevice() override = default;

private:
    CpuRaster cpu_;
    std::vector<uint32_t> rgba_;
    bool shown_ = false; // the canvas holds what rgba_ holds
    BOOL cursorShown_ = TRUE;
};

class WebDirect3D : public qzplat::SingleAdapterDirect3D {
public:
    WebDirect3D() : SingleAdapterDirect3D(kAdapter) {}

protected:
    IDirect3DDevice8* NewDevice(const D3DPRESENT_PARAMETERS& params) override { return new WebDevice(params); }
};

} // namespace

} // namespace webplat

IDirect3D8* Direct3DCreate8(UINT) { return new webplat::WebDirect3D(); }

void PresentNextAsPausePicture() { webplat::nextPresentIsPause = true; }
