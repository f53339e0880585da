// What the backends' Direct3D devices share (see d3d_device_base.h).
#include "d3d_device_base.h"

#include <atomic>

#include "pixel_formats.h"
#include "ref_raster.h"

namespace qzplat {

HRESULT DeviceBase::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The format and size are checked before anything is allocated; on failure *surface stays
    // null.
    if (!pixfmt::IsSupported(format) || !memtex::MemSurface::ValidSize(width, height))
        return D3DERR_INVALIDCALL;
    *surface = new memtex::MemSurface(this, width, height, format, D3DPOOL_SYSTEMMEM, nullptr);
    return D3D_OK;
}

HRESULT DeviceBase::CheckTriangleDraw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) const
{
    // A draw is accepted only with the stride of refraster::Vertex and this one vertex shader
    // value. Only lists, strips and fans pass the next test; points and lines are refused.
    if (vertices == nullptr || count == 0 || stride != sizeof(refraster::Vertex) || vertexShader_ != 0x144)
        return D3DERR_INVALIDCALL;
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

const std::vector<uint32_t>& CpuTexture::CpuArgb()
{
    // The ARGB copy is rebuilt only when it is missing or the texture's version has moved on. The
    // old vector is reused in place unless a waiting draw still shares it.
    if (argb_ == nullptr || argbVersion_ != Version()) {
        // Words a waiting draw still holds stay as they are.
        if (argb_ == nullptr || argb_.use_count() > 1)
            argb_ = std::make_shared<std::vector<uint32_t>>();
        opaque_ = memtex::SurfaceToArgb(*Level(0), *argb_);
        argbVersion_ = Version();
        // The counter is shared across all textures and starts at 1, so a rebuild never gets stamp
        // 0 and never reuses an earlier stamp.
        static std::atomic<uint64_t> stamps{0};
        stamp_ = ++stamps;
    }
    return *argb_;
}

CpuTexels CpuTexture::TexelsOf(CpuTexture* texture)
{
    // A null texture yields null texels with stamp 0, which is never taken as equal to another
    // draw's.
    CpuTexels texels{nullptr, 0, 0};
    if (texture != nullptr) {
        // CpuArgb runs first, so the opaque flag, stamp_ and argb_ read below are already current;
        // keep then shares ownership of the words.
        texels.argb = texture->CpuArgb().data();
        texels.width = static_cast<int>(texture->Level(0)->Width());
        texels.height = static_cast<int>(texture->Level(0)->Height());
        texels.opaque = texture->CpuOpaque();
        texels.stamp = texture->stamp_;
        texels.keep = texture->argb_;
    }
    return texels;
}

} // namespace qzplat
