// Textures and surfaces in memory: a CPU copy per level that Lock hands out.
#include "mem_texture.h"

#include "pixel_formats.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace memtex {

MemSurface::MemSurface(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                       MemTexture* container)
    : device_(device), width_(width), height_(height), format_(format), pool_(pool), container_(container)
{
    // Rows are packed with no padding: 100 texels of a 4-byte format give a pitch of 400.
    pitch_ = width * pixfmt::BytesPerPixel(format);
    // New textures are transparent black, so parts nobody writes show nothing.
    size_ = static_cast<size_t>(pitch_) * height;
    // When the allocation fails, the constructor throws bad_alloc, so no surface ever exists
    // without pixel memory.
    bits_.reset(static_cast<uint8_t*>(pixmem::AllocateZeroed(size_)));
    if (!bits_)
        throw std::bad_alloc();
}

bool MemSurface::ValidSize(UINT width, UINT height)
{
    // Each side must lie between 1 and kMaxDimension; a zero side is refused.
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension;
}

ULONG MemSurface::AddRef()
{
    // A level keeps no count of its own: its references go to the texture. A standalone surface
    // uses ComObject's count.
    return container_ != nullptr ? container_->AddRef() : ComObject<IDirect3DSurface8>::AddRef();
}

ULONG MemSurface::Release()
{
    return container_ != nullptr ? container_->Release() : ComObject<IDirect3DSurface8>::Release();
}

HRESULT MemSurface::GetDevice(IDirect3DDevice8** device)
{
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    *device = device_;
    if (device_ != nullptr)
        device_->AddRef();
    return D3D_OK;
}

HRESULT MemSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = 0;
    desc->Pool = pool_;
    desc->Size = static_cast<UINT>(size_);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

HRESULT MemSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    // A second lock before an unlock fails.
    if (locked == nullptr || locked_)
        return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width_) ||
            rect->bottom > static_cast<LONG>(height_) || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // pBits points at the rectangle's first texel, but Pitch stays the full row, so callers
        // step down rows by the surface pitch.
        offset = static_cast<size_t>(rect->top) * pitch_ + static_cast<size_t>(rect->left) * pixfmt::BytesPerPixel(format_);
    }
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = bits_.get() + offset;
    locked_ = true;
    return D3D_OK;
}

HRESULT MemSurface::UnlockRect()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // The texture decides what an unlock means; only level 0 changes its version.
    if (container_ != nullptr)
        container_->LevelUnlocked(this);
    return D3D_OK;
}

uint32_t MemSurface::Argb(UINT x, UINT y) const
{
    // A coordinate outside the surface reads as 0, transparent black.
    if (x >= width_ || y >= height_)
        return 0;
    return pixfmt::ReadArgb(format_, bits_.get() + static_cast<size_t>(y) * pitch_ + x * pixfmt::BytesPerPixel(format_));
}

// ---- Textures ----

UINT MemTexture::FullChain(UINT width, UINT height)
{
    // Halves each side, never below 1, until both reach 1. For example, 256 x 64 goes 256x64,
    // 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1: 9 levels.
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max<UINT>(1, width / 2);
        height = std::max<UINT>(1, height / 2);
        ++levels;
    }
    return levels;
}

MemTexture::MemTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                       D3DPOOL pool)
    : device_(device)
{
    // 0 asks for a full chain, and a larger request is capped at one.
    const UINT count = levels == 0 ? FullChain(width, height) : std::min(levels, FullChain(width, height));
    for (UINT i = 0; i < count; ++i) {
        levels_.push_back(new MemSurface(device, width, height, format, pool, this));
        width = std::max<UINT>(1, width / 2);
        height = std::max<UINT>(1, height / 2);
    }
}

MemTexture::~MemTexture()
{
    // Levels are deleted directly, because Release on a level would go to this texture.
    for (MemSurface* s : levels_)
        s->Destroy();
}

HRESULT MemTexture::GetDevice(IDirect3DDevice8** device)
{
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    *device = device_;
    if (device_ != nullptr)
        device_->AddRef();
    return D3D_OK;
}

HRESULT MemTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= levels_.size() || desc == nullptr)
        return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT MemTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    levels_[level]->AddRef();
    *surface = levels_[level];
    return D3D_OK;
}

HRESULT MemTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT MemTexture::UnlockRect(UINT level)
{
    if (level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

void MemTexture::LevelUnlocked(MemSurface* level)
{
    // Only an unlock of level 0 bumps version_, since that level is what a backend uploads.
    // version_ starts at 1, so a backend whose recorded version starts at 0 sees the first level 0
    // as changed.
    if (!levels_.empty() && level == levels_[0])
        ++version_;
}

MemTexture* FromBase(IDirect3DBaseTexture8* texture)
{
    // The type is checked before the static_cast, which relies on every interface of ours that
    // reports D3DRTYPE_TEXTURE being a MemTexture.
    return texture != nullptr && texture->GetType() == D3DRTYPE_TEXTURE ? static_cast<MemTexture*>(texture) : nullptr;
}

bool SurfaceToArgb(const MemSurface& surface, std::vector<uint32_t>& argb)
{
    argb.resize(static_cast<size_t>(surface.Width()) * surface.Height());
    // The single memcpy needs stored ARGB words in rows without padding; anything else is
    // converted texel by texel through Argb.
    if (surface.Format() == D3DFMT_A8R8G8B8 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ &&
        surface.Pitch() == surface.Width() * 4) {
        // Stored as the ARGB words themselves.
        std::memcpy(argb.data(), surface.Bits(), argb.size() * 4);
    } else {
        for (UINT y = 0; y < surface.Height(); ++y)
            for (UINT x = 0; x < surface.Width(); ++x)
                argb[static_cast<size_t>(y) * surface.Width() + x] = surface.Argb(x, y);
    }
    // ANDs the whole surface into an alpha mask that stays 0xFF000000 only when every alpha byte
    // is 0xFF. An empty surface counts as opaque.
    uint32_t alpha = 0xFF000000u;
    for (uint32_t c : argb)
        alpha &= c;
    return alpha == 0xFF000000u;
}

} // namespace memtex
