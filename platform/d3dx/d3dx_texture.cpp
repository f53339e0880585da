// D3DX texture creation, PNG loading into textures and surfaces, and surface
// copies with format conversion, over the Direct3D 8 interfaces alone.
#include "d3dx8.h"

#include "pixel_formats.h"
#include "png_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Gives the smallest power of two not below v, stopping at 2^31 so the shift cannot overflow: 300
// gives 512, 512 stays 512, and 0 or 1 gives 1.
UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// The size a device with these caps can take for a requested size.
void AdjustSize(const D3DCAPS8& caps, UINT* width, UINT* height)
{
    // Zero or D3DX_DEFAULT falls back to 256, and each side is handled on its own.
    UINT w = *width == 0 || *width == D3DX_DEFAULT ? 256 : *width;
    UINT h = *height == 0 || *height == D3DX_DEFAULT ? 256 : *height;
    // The order matters: power-of-two rounding, then squaring, then the caps. For example, 300 x
    // 100 on a device that needs square power-of-two textures becomes 512 x 128, then 512 x 512.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);
    // A cap of zero counts as no limit.
    if (caps.MaxTextureWidth != 0)
        w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight != 0)
        h = std::min<UINT>(h, caps.MaxTextureHeight);
    *width = w;
    *height = h;
}

// A scoped lock. The constructor reads the description and locks the whole surface, and the
// destructor unlocks only when all of that succeeded. A format pixfmt does not support leaves ok
// false and the surface unlocked.
struct Locked {
    IDirect3DSurface8* surface = nullptr;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT rect{};
    bool ok = false;

    explicit Locked(IDirect3DSurface8* s, DWORD flags = 0) : surface(s)
    {
        ok = s != nullptr && SUCCEEDED(s->GetDesc(&desc)) && pixfmt::IsSupported(desc.Format) &&
             SUCCEEDED(s->LockRect(&rect, nullptr, flags));
    }
    ~Locked()
    {
        if (ok)
            surface->UnlockRect();
    }
    // Gives the address of texel (x, y) through the locked pitch. There is no bounds check:
    // callers pass coordinates that ResolveRect has already placed inside the surface.
    uint8_t* At(UINT x, UINT y) const
    {
        return static_cast<uint8_t*>(rect.pBits) + static_cast<size_t>(y) * rect.Pitch +
               static_cast<size_t>(x) * pixfmt::BytesPerPixel(desc.Format);
    }
};

// A rectangle inside a w x h area; null means all of it.
bool ResolveRect(const RECT* in, UINT w, UINT h, RECT* out)
{
    if (in == nullptr) {
        *out = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
        return true;
    }
    // Right and bottom are exclusive. A rectangle is refused when it reaches outside the area or
    // is empty or inverted.
    if (in->left < 0 || in->top < 0 || in->right > static_cast<LONG>(w) || in->bottom > static_cast<LONG>(h) ||
        in->left >= in->right || in->top >= in->bottom)
        return false;
    *out = *in;
    return true;
}

// Source pixels fetched by point sampling so rectangles of different sizes
// scale; equal sizes copy one to one. The source column of each destination
// column is worked out once; 32-bit destinations take the ARGB word as it is
// (its bytes B, G, R, A on a little-endian machine).
template <class Fetch>
void WriteRect(const Locked& dst, const RECT& d, const RECT& s, DWORD filter, Fetch fetch)
{
    const UINT dw = static_cast<UINT>(d.right - d.left), dh = static_cast<UINT>(d.bottom - d.top);
    const UINT sw = static_cast<UINT>(s.right - s.left), sh = static_cast<UINT>(s.bottom - s.top);
    // The dither flag counts only when the destination has fewer than 8 colour bits; otherwise it
    // is ignored.
    const bool dither = (filter & D3DX_FILTER_DITHER) != 0 && pixfmt::ColourBits(dst.desc.Format) < 8;
    // The raw-word path stores each fetched ARGB word as is, which only matches the layout of the
    // two 32-bit ARGB formats on a little-endian machine.
    const bool words = !dither && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ &&
                       (dst.desc.Format == D3DFMT_A8R8G8B8 || dst.desc.Format == D3DFMT_X8R8G8B8);
    std::vector<UINT> columns(dw);
    for (UINT x = 0; x < dw; ++x)
        columns[x] = static_cast<UINT>(s.left) + static_cast<UINT>(static_cast<uint64_t>(x) * sw / dw);
    for (UINT y = 0; y < dh; ++y) {
        const UINT sy = static_cast<UINT>(s.top) + static_cast<UINT>(static_cast<uint64_t>(y) * sh / dh);
        const UINT py = static_cast<UINT>(d.top) + y;
        uint8_t* row = dst.At(static_cast<UINT>(d.left), py);
        if (words) {
            for (UINT x = 0; x < dw; ++x) {
                const uint32_t c = fetch(columns[x], sy);
                // memcpy stores the word without assuming the locked row is aligned for uint32_t.
                std::memcpy(row + static_cast<size_t>(x) * 4, &c, 4);
            }
            continue;
        }
        // Other formats convert each fetched ARGB word through pixfmt. The dithered write gets
        // absolute surface coordinates (px, py), not offsets within the rectangle.
        for (UINT x = 0; x < dw; ++x) {
            const UINT px = static_cast<UINT>(d.left) + x;
            if (dither)
                pixfmt::WriteArgbDithered(dst.desc.Format, dst.At(px, py), fetch(columns[x], sy), px, py);
            else
                pixfmt::WriteArgb(dst.desc.Format, dst.At(px, py), fetch(columns[x], sy));
        }
    }
}

// D3DX_DEFAULT as a filter means triangle filtering with dithering.
DWORD EffectiveFilter(DWORD filter)
{
    // WriteRect reads only the dither bit; the triangle bit is carried along, but sampling stays
    // point sampling.
    return filter == D3DX_DEFAULT ? (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER) : filter;
}

// The prefetch worker's result when it has one for the file, else the file read now.
bool LoadPngFile(const char* file, pngdec::Image* image)
{
    bool ok = false;
    // PngTakePrefetched's return value says whether the worker had this file, and ok carries that
    // load's own success. So a prefetch that failed is reported as a failure and the file is not
    // read again.
    if (pngdec::PngTakePrefetched(file, image, &ok))
        return ok;
    return pngdec::PngLoadFile(file, image);
}

// A picture always reports as a single-level A8R8G8B8 PNG texture, whatever format the destination
// has.
void FillInfo(D3DXIMAGE_INFO* info, const pngdec::Image& image)
{
    if (info == nullptr)
        return;
    info->Width = image.width;
    info->Height = image.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = D3DFMT_A8R8G8B8;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = D3DXIFF_PNG;
}

HRESULT ImageToSurface(IDirect3DSurface8* dest, const RECT* destRect, const pngdec::Image& image, const RECT* srcRect,
                       DWORD filter, D3DCOLOR colorKey)
{
    // The destination stays locked until return on every path, fast copy or not.
    Locked dst(dest);
    RECT d, s;
    if (!dst.ok || !ResolveRect(destRect, dst.desc.Width, dst.desc.Height, &d) ||
        !ResolveRect(srcRect, image.width, image.height, &s))
        return D3DERR_INVALIDCALL;
    // A picture, or a part of one, loaded 1:1 into 32-bit texels without a
    // colour key (every picture the game loads): the rows as they are.
    const bool words = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ &&
                       (dst.desc.Format == D3DFMT_A8R8G8B8 || dst.desc.Format == D3DFMT_X8R8G8B8);
    // The raw row copy also needs equal rectangle sizes, since there is no scaling. A non-zero
    // colour key needs a check on each pixel, so it goes through WriteRect.
    if (words && colorKey == 0 && d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top) {
        const size_t rowBytes = static_cast<size_t>(s.right - s.left) * 4;
        // image.argb is row-major with image.width words per row; each row starts at s.left and
        // goes to the matching destination row.
        for (LONG y = s.top; y < s.bottom; ++y)
            std::memcpy(dst.At(static_cast<UINT>(d.left), static_cast<UINT>(d.top + (y - s.top))),
                        &image.argb[static_cast<size_t>(y) * image.width + static_cast<size_t>(s.left)], rowBytes);
        return D3D_OK;
    }
    WriteRect(dst, d, s, EffectiveFilter(filter), [&](UINT x, UINT y) {
        const uint32_t c = image.argb[static_cast<size_t>(y) * image.width + x];
        // A pixel equal to the key becomes 0, transparent black. A key of 0 turns keying off.
        return colorKey != 0 && c == colorKey ? 0u : c;
    });
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture)
{
    // *texture is cleared before any other check, so a caller sees null after every failure that
    // follows.
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    D3DCAPS8 caps;
    if (FAILED(device->GetDeviceCaps(&caps)))
        return D3DERR_INVALIDCALL;
    AdjustSize(caps, &width, &height);
    // Without mipmap support the texture gets one level. With it, D3DX_DEFAULT becomes 0, a full
    // chain, and any other count passes through unchanged.
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) || mipLevels == D3DX_DEFAULT)
        mipLevels = (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) ? 0 : 1;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* file, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                     IDirect3DTexture8** texture)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    pngdec::Image image;
    if (!LoadPngFile(file, &image))
        return D3DXERR_INVALIDDATA;
    FillInfo(info, image);
    // A zero or default size takes the picture's own size before AdjustSize rounds it; on a
    // power-of-two device, a 300 x 200 picture gets a 512 x 256 texture.
    if (width == 0 || width == D3DX_DEFAULT)
        width = image.width;
    if (height == 0 || height == D3DX_DEFAULT)
        height = image.height;
    IDirect3DTexture8* created = nullptr;
    HRESULT hr = D3DXCreateTexture(device, width, height, mipLevels, usage, format, pool, &created);
    if (FAILED(hr))
        return hr;
    IDirect3DSurface8* level = nullptr;
    hr = created->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(hr)) {
        // The image keeps its own pixels 1:1 in the top-left corner of a texture
        // the device made larger; the rest stays transparent black.
        D3DSURFACE_DESC desc;
        level->GetDesc(&desc);
        // The rectangle is clipped to the smaller of texture and picture, so a texture the caps
        // made smaller keeps the picture's top-left part. Using the same rectangle on both sides
        // keeps the copy 1:1 and can take ImageToSurface's raw row path.
        const RECT part = {0, 0, static_cast<LONG>(std::min(desc.Width, image.width)),
                           static_cast<LONG>(std::min(desc.Height, image.height))};
        hr = ImageToSurface(level, &part, image, &part, filter, colorKey);
        // The reference GetSurfaceLevel added is dropped whether or not the copy worked.
        level->Release();
    }
    if (FAILED(hr)) {
        // On failure the new texture is released, and *texture stays null.
        created->Release();
        return hr;
    }
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface8* dest, const PALETTEENTRY*, const RECT* destRect, const char* file,
                                 const RECT* srcRect, DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info)
{
    if (dest == nullptr)
        return D3DERR_INVALIDCALL;
    pngdec::Image image;
    if (!LoadPngFile(file, &image))
        return D3DXERR_INVALIDDATA;
    FillInfo(info, image);
    return ImageToSurface(dest, destRect, image, srcRect, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface8* src, const PALETTEENTRY*, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey)
{
    // Copying a surface onto itself is refused, since that would lock the same surface twice.
    if (dest == nullptr || src == nullptr || dest == src)
        return D3DERR_INVALIDCALL;
    // The source is locked read-only first. If the destination check fails, from's destructor
    // unlocks the source on return.
    Locked from(src, D3DLOCK_READONLY);
    if (!from.ok)
        return D3DERR_INVALIDCALL;
    Locked to(dest);
    RECT d, s;
    if (!to.ok || !ResolveRect(destRect, to.desc.Width, to.desc.Height, &d) ||
        !ResolveRect(srcRect, from.desc.Width, from.desc.Height, &s))
        return D3DERR_INVALIDCALL;
    // An A8R8G8B8 source on a little-endian machine is read as raw stored words, without ReadArgb.
    if (from.desc.Format == D3DFMT_A8R8G8B8 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        // The word as it is stored.
        const auto* bits = static_cast<const uint8_t*>(from.rect.pBits);
        const size_t pitch = static_cast<size_t>(from.rect.Pitch);
        // 1:1 into 32-bit texels without a colour key (a large picture into its
        // tiles): the rows as they are.
        if ((to.desc.Format == D3DFMT_A8R8G8B8 || to.desc.Format == D3DFMT_X8R8G8B8) && colorKey == 0 &&
            d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top) {
            const size_t rowBytes = static_cast<size_t>(s.right - s.left) * 4;
            for (LONG y = s.top; y < s.bottom; ++y)
                std::memcpy(to.At(static_cast<UINT>(d.left), static_cast<UINT>(d.top + (y - s.top))),
                            bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(s.left) * 4, rowBytes);
            return D3D_OK;
        }
        WriteRect(to, d, s, EffectiveFilter(filter), [&](UINT x, UINT y) {
            uint32_t c;
            // pitch is a size_t, so y * pitch is computed in size_t and cannot wrap at 32 bits for
            // large surfaces.
            std::memcpy(&c, bits + y * pitch + static_cast<size_t>(x) * 4, 4);
            return colorKey != 0 && c == colorKey ? 0u : c;
        });
        return D3D_OK;
    }
    // Any other source format pixfmt supports is decoded to ARGB per fetched texel and then
    // written through the same scaling and keying path.
    WriteRect(to, d, s, EffectiveFilter(filter), [&](UINT x, UINT y) {
        const uint32_t c = pixfmt::ReadArgb(from.desc.Format, from.At(x, y));
        return colorKey != 0 && c == colorKey ? 0u : c;
    });
    return D3D_OK;
}
