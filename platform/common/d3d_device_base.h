// What every backend's Direct3D device keeps the same way: the presentation
// parameters, the render and texture-stage states and bound textures (with the
// values a new device starts with), the vertex shader, and image surfaces in
// memory. A backend's device adds its presentation and its drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cpu_raster.h"
#include "d3d8.h"
#include "device_states.h"
#include "mem_texture.h"
#include "platform_common.h"

namespace qzplat {

class DeviceBase : public ComObject<IDirect3DDevice8> {
public:
    explicit DeviceBase(const D3DPRESENT_PARAMETERS& params)
        : params_(params), states_(params.EnableAutoDepthStencil != FALSE)
    {
    }

    // A scene needs no preparing: every draw goes where it belongs at once.
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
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
    // One texture stage is drawn: later stages are kept and have no effect.
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return states_.SetTextureStageState(stage, type, value);
    }
    HRESULT SetVertexShader(DWORD handle) override
    {
        vertexShader_ = handle;
        return D3D_OK;
    }

protected:
    ~DeviceBase() override = default;

    // D3D_OK for a draw the real devices make: triangles of the game's one
    // pre-transformed vertex format (the game draws nothing else).
    HRESULT CheckTriangleDraw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) const;

    D3DPRESENT_PARAMETERS params_;
    DeviceStates states_;
    DWORD vertexShader_ = 0;
};

// A managed texture that also keeps its level 0 as ARGB words for the CPU
// drawing path, converted once per change, and whether every texel is opaque
// (the CPU path copies such rows whole).
class CpuTexture : public memtex::MemTexture {
public:
    using MemTexture::MemTexture;
    const std::vector<uint32_t>& CpuArgb();
    bool CpuOpaque()
    {
        CpuArgb();
        return opaque_;
    }
    // The texels a CPU draw samples; no texture when texture is null.
    static CpuTexels TexelsOf(CpuTexture* texture);

private:
    // Shared with the draws that sample it; a change while some draw holds
    // the words makes new ones.
    std::shared_ptr<std::vector<uint32_t>> argb_;
    unsigned argbVersion_ = 0;
    uint64_t stamp_ = 0; // of the words' content, unique in the process
    bool opaque_ = false;
};

} // namespace qzplat
