// A device's state table.
#include "device_states.h"

#include "mem_texture.h"

// Only the states set here differ from zero. Every other render state and stage state starts at 0
// from the member initialisers.
DeviceStates::DeviceStates(bool depthBuffer)
{
    render_[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    render_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render_[D3DRS_CULLMODE] = D3DCULL_CCW;
    render_[D3DRS_ALPHABLENDENABLE] = FALSE;
    render_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    render_[D3DRS_COLORWRITEENABLE] = 0xF;
    // Stage 0 multiplies the texture colour by the current colour and takes alpha from the
    // texture. Stages 1 and up start disabled, so stage 0's result is final.
    stages_[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stages_[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    for (unsigned i = 1; i < kStages; ++i)
        stages_[i][D3DTSS_COLOROP] = stages_[i][D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
    for (auto& stage : stages_) {
        stage[D3DTSS_COLORARG1] = stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_COLORARG2] = stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        stage[D3DTSS_ADDRESSU] = stage[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        stage[D3DTSS_MAGFILTER] = stage[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        stage[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
}

DeviceStates::~DeviceStates()
{
    for (IDirect3DBaseTexture8*& t : textures_)
        ComRelease(t);
}

HRESULT DeviceStates::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Casting to unsigned makes a negative enum value fail this check, along with values that are
    // too large.
    if (static_cast<unsigned>(state) >= kRenderStates)
        return D3DERR_INVALIDCALL;
    render_[state] = value;
    return D3D_OK;
}

HRESULT DeviceStates::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const
{
    if (static_cast<unsigned>(state) >= kRenderStates || value == nullptr)
        return D3DERR_INVALIDCALL;
    *value = render_[state];
    return D3D_OK;
}

HRESULT DeviceStates::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= kStages)
        return D3DERR_INVALIDCALL;
    // The device holds a reference to its textures, as Direct3D does.
    if (texture != nullptr)
        texture->AddRef();
    // AddRef comes before Release, so binding the texture already bound to this stage cannot drop
    // its last reference in between.
    if (textures_[stage] != nullptr)
        textures_[stage]->Release();
    textures_[stage] = texture;
    return D3D_OK;
}

HRESULT DeviceStates::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // The stage and the state type are both checked against the table sizes, so an out-of-range
    // value is refused and never indexes past stages_.
    if (stage >= kStages || static_cast<unsigned>(type) >= kStageStates)
        return D3DERR_INVALIDCALL;
    stages_[stage][type] = value;
    return D3D_OK;
}

refraster::DrawState DeviceStates::DrawState() const
{
    refraster::DrawState d;
    // Only the blend and cull render states and stage 0's operations and arguments are copied; no
    // other stage reaches the draw.
    d.blend = render_[D3DRS_ALPHABLENDENABLE] != 0;
    d.srcBlend = render_[D3DRS_SRCBLEND];
    d.destBlend = render_[D3DRS_DESTBLEND];
    d.blendOp = render_[D3DRS_BLENDOP];
    d.cull = render_[D3DRS_CULLMODE];
    d.colorOp = stages_[0][D3DTSS_COLOROP];
    d.colorArg1 = stages_[0][D3DTSS_COLORARG1];
    d.colorArg2 = stages_[0][D3DTSS_COLORARG2];
    d.alphaOp = stages_[0][D3DTSS_ALPHAOP];
    d.alphaArg1 = stages_[0][D3DTSS_ALPHAARG1];
    d.alphaArg2 = stages_[0][D3DTSS_ALPHAARG2];
    // FromBase gives null for any bound texture whose type is not D3DRTYPE_TEXTURE, so such a draw
    // sees no texture.
    d.texture = memtex::FromBase(textures_[0]);
    return d;
}
