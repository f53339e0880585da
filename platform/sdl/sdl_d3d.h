// The Direct3D 8 object and device on OpenGL. The back buffer is a 640x480
// framebuffer object; Present shows it 1:1 in a window or letterboxed in full
// screen. Other files of the backend (textures, drawing) extend SdlDevice.
#pragma once

#include "d3d8.h"
#include "d3d_adapter.h"
#include "d3d_device_base.h"
#include "gl_loader.h"
#include "platform_common.h"
#include "cpu_raster.h"
#include "ref_raster.h"

#include <map>
#include <memory>
#include <vector>

struct SDL_Window;

namespace sdlplat {

using qzplat::CpuRaster;
using qzplat::CpuTexels;
using qzplat::CpuRendererWanted;

// What the GL renderer offers, read once when the Direct3D object is created.
using GlAdapterInfo = qzplat::AdapterFacts;

const GlAdapterInfo& AdapterInfo();

class SdlDevice : public qzplat::DeviceBase {
public:
    explicit SdlDevice(const D3DPRESENT_PARAMETERS& params);
    bool Ok() const { return ok_; }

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
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;

    // The back buffer as 640x480 ARGB words, top row first (tests, screenshots).
    void ReadBackBuffer(DWORD* argb);
    GLuint Framebuffer() const { return fbo_; }
    // Where drawing goes: the window itself when it shows the back buffer 1:1,
    // else the framebuffer object that Present scales into the window.
    GLuint Target() const { return direct_ ? 0 : fbo_; }

    // Draw calls so far: those the game made and the GL draws they became.
    unsigned long D3dDrawCalls() const { return d3dDraws_; }
    unsigned long GlDrawCalls() const { return glDraws_; }
    // Tests: also draw everything with the reference rasteriser into a CPU copy
    // of the back buffer (640x480 ARGB, top row first).
    void EnableReference(bool on);
    const std::vector<uint32_t>& Reference() const { return reference_; }
    // Whether this device draws on the CPU and GL only shows the result (see
    // cpu_raster.h); null on the GL path.
    const CpuRaster* Cpu() const { return cpu_.get(); }

protected:
    ~SdlDevice() override;

private:
    // What one GL draw shares, in GL's terms: the texture-stage combination
    // (which picks the program), the array texture, blending and culling.
    // Consecutive draws with equal state become one GL draw.
    struct GlState {
        uint32_t variant = 0;
        GLuint texture = 0;
        bool blend = false;
        GLenum srcFactor = 0, destFactor = 0, equation = 0;
        DWORD cull = 0;
        bool operator==(const GlState& o) const;
    };
    // A vertex as the GL program reads it; the layer of the array texture rides along.
    struct GlVertex {
        float x, y;
        DWORD diffuse;
        float u, v, layer;
    };
    struct GlBatch {
        GlState state;
        GLint first;
        GLsizei count;
        bool white; // every vertex opaque white
    };

    bool CreateBackBuffer(D3DFORMAT format);
    void DestroyBackBuffer();
    void ApplyPresentation();
    void PaceEmulatedVsync();
    void ChooseTarget();
    // gameProgramsNow: build the programs of the game's primitives at once (the
    // GL path); the CPU path draws none and leaves them to their first use.
    bool CreatePipeline(bool gameProgramsNow);
    void DestroyPipeline();
    GLuint Program(uint32_t variant);
    GlState CurrentState(uint32_t variant, GLuint texture) const;
    void Apply(const GlState& state, GLuint program, const GlState* previous, GLuint previousProgram);
    void AppendTriangles(D3DPRIMITIVETYPE type, UINT count, const refraster::Vertex* v, float layer);
    // Hands the frame's pending draws to GL: one vertex upload, then one GL
    // draw per batch with only the state that changed.
    void Flush();
    // The CPU path: the program and texture that show its buffer.
    bool CreateCpuPresenter();
    void DestroyCpuPresenter();
    void PresentCpu(SDL_Window* window);
    // The REPLAY sign over the picture while a recording is watched.
    void DrawWatchMark();
    // The CPU path in a window without GL, where the window does not show
    // the frame 1:1: scaled into the window system's image (sdl_present_scaled.cpp).
    void PresentScaled(SDL_Window* window);

    bool ok_ = false;
    GLuint fbo_ = 0;
    bool direct_ = false;
    GLuint colorBuffer_ = 0;
    GLuint depthBuffer_ = 0;
    D3DFORMAT backBufferFormat_ = D3DFMT_UNKNOWN;
    bool lost_ = false;
    bool vsync_ = false;
    uint64_t lastPresentNs_ = 0;

    GLuint glVertexShader_ = 0, vao_ = 0, vbo_ = 0;
    std::map<uint32_t, GLuint> programs_; // by texture-stage combination
    std::vector<GlVertex> vertices_;
    std::vector<GlBatch> batches_;
    unsigned long d3dDraws_ = 0, glDraws_ = 0;
    bool referenceOn_ = false;
    std::vector<uint32_t> reference_;
    std::unique_ptr<CpuRaster> cpu_;
    GLuint cpuProgram_ = 0, cpuTexture_ = 0, cpuVao_ = 0;
    GLint cpuFilter_ = 0;
};

} // namespace sdlplat
