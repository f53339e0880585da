// The render states, texture-stage states and bound textures of a Direct3D 8
// device, with the values a new device starts with. Both backends' devices keep
// their state here; the drawing code reads it.
#pragma once

#include "d3d8.h"
#include "ref_raster.h"

class DeviceStates {
public:
    static constexpr unsigned kRenderStates = 256;
    static constexpr unsigned kStages = 8;
    static constexpr unsigned kStageStates = 32;

    // The states of a new device (those the game relies on); the depth test is
    // on when the device has a depth buffer.
    explicit DeviceStates(bool depthBuffer);
    // Releases the textures still bound: the device holds a reference to each.
    ~DeviceStates();
    DeviceStates(const DeviceStates&) = delete;
    DeviceStates& operator=(const DeviceStates&) = delete;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);

    DWORD Render(D3DRENDERSTATETYPE state) const { return render_[state]; }
    DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const { return stages_[stage][type]; }
    IDirect3DBaseTexture8* Texture(DWORD stage) const { return stage < kStages ? textures_[stage] : nullptr; }
    const DWORD* RenderStates() const { return render_; }
    const DWORD* StageStates(DWORD stage) const { return stages_[stage]; }

    // What a draw with the first texture stage depends on.
    refraster::DrawState DrawState() const;

private:
    DWORD render_[kRenderStates] = {};
    DWORD stages_[kStages][kStageStates] = {};
    IDirect3DBaseTexture8* textures_[kStages] = {};
};
