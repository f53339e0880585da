// GL textures behind the device's managed textures. Every format is uploaded as
// 8-bit RGBA, widened exactly as Direct3D shows it (4-bit x as x * 17, X
// formats opaque), so the pixels on screen are the ones the format holds.
#include "sdl_texture.h"

#include "pixel_formats.h"
#include "sdl_d3d.h"
#include "sdl_internal.h"

#include <vector>

namespace sdlplat {

SdlTexture::~SdlTexture()
{
    if (name_ != 0 && GlContext() != nullptr)
        gl::glDeleteTextures(1, &name_);
}

void SdlTexture::Bind()
{
    if (name_ == 0)
        Upload();
    else
        gl::glBindTexture(GL_TEXTURE_2D, name_);
}

void SdlTexture::Upload()
{
    if (name_ == 0) {
        gl::glGenTextures(1, &name_);
        gl::glBindTexture(GL_TEXTURE_2D, name_);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        gl::glBindTexture(GL_TEXTURE_2D, name_);
    }
    if (uploaded_ == Version())
        return;
    memtex::MemSurface* level = Level(0);
    const UINT w = level->Width(), h = level->Height();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    const unsigned bpp = pixfmt::BytesPerPixel(level->Format());
    for (UINT y = 0; y < h; ++y) {
        const uint8_t* row = level->Bits() + static_cast<size_t>(y) * level->Pitch();
        for (UINT x = 0; x < w; ++x) {
            const uint32_t c = pixfmt::ReadArgb(level->Format(), row + x * bpp);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            out[0] = static_cast<uint8_t>(c >> 16);
            out[1] = static_cast<uint8_t>(c >> 8);
            out[2] = static_cast<uint8_t>(c);
            out[3] = static_cast<uint8_t>(c >> 24);
        }
    }
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
    uploaded_ = Version();
}

HRESULT SdlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture8** texture)
{
    if (texture == nullptr)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3DCAPS8& caps = AdapterInfo().caps;
    if (!pixfmt::IsSupported(format) || !memtex::MemSurface::ValidSize(width, height) ||
        width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    *texture = new SdlTexture(this, width, height, levels, format, pool);
    return D3D_OK;
}

HRESULT SdlDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!pixfmt::IsSupported(format) || !memtex::MemSurface::ValidSize(width, height))
        return D3DERR_INVALIDCALL;
    *surface = new memtex::MemSurface(this, width, height, format, D3DPOOL_SYSTEMMEM, nullptr);
    return D3D_OK;
}

} // namespace sdlplat
