// Textures and surfaces held in memory (the managed and system-memory pools):
// both backends use these; a backend's texture subclass uploads the level-0
// copy when it is drawn after a change.
#pragma once

#include "d3d8.h"
#include "pixel_memory.h"
#include "platform_common.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace memtex {

// Sizes above this are refused outright: no texture or picture of the game is
// near it, and it keeps a hostile size from reaching the allocator.
constexpr UINT kMaxDimension = 8192;

class MemTexture;

class MemSurface : public ComObject<IDirect3DSurface8> {
public:
    // container: the texture this surface is a level of, or null for an image surface.
    MemSurface(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
               MemTexture* container);
    static bool ValidSize(UINT width, UINT height);

    // A level of a texture lives as long as its texture: references go there.
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    D3DFORMAT Format() const { return format_; }
    UINT Pitch() const { return pitch_; }
    const uint8_t* Bits() const { return bits_.get(); }
    uint8_t* Bits() { return bits_.get(); }
    uint32_t Argb(UINT x, UINT y) const;

    // Destroys a level together with its texture (not through Release).
    void Destroy() { delete this; }

protected:
    ~MemSurface() override = default;

private:
    IDirect3DDevice8* device_;
    UINT width_, height_, pitch_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    MemTexture* container_;
    bool locked_ = false;
    // Zeroed pixel memory: large blocks come as fresh zero pages, not written
    // over once more (most are overwritten by a picture at once).
    struct Free {
        void operator()(uint8_t* p) const { pixmem::Free(p); }
    };
    std::unique_ptr<uint8_t, Free> bits_;
    size_t size_ = 0;
};

class MemTexture : public ComObject<IDirect3DTexture8> {
public:
    MemTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool);
    // How many levels a full chain of width x height has.
    static UINT FullChain(UINT width, UINT height);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    MemSurface* Level(UINT level) { return level < levels_.size() ? levels_[level] : nullptr; }
    // Counts changes of level 0, so a backend knows when to upload again.
    unsigned Version() const { return version_; }
    void LevelUnlocked(MemSurface* level);

protected:
    ~MemTexture() override;

private:
    IDirect3DDevice8* device_;
    std::vector<MemSurface*> levels_;
    unsigned version_ = 1;
};

// The memory texture behind a texture interface of ours, or null.
MemTexture* FromBase(IDirect3DBaseTexture8* texture);

// A surface's pixels as ARGB words, row after row, for the CPU drawing paths;
// true when every pixel is opaque, so whole rows may be copied.
bool SurfaceToArgb(const MemSurface& surface, std::vector<uint32_t>& argb);

} // namespace memtex
