// GL textures behind the device's managed textures. Every format is uploaded as
// 8-bit RGBA, widened exactly as Direct3D shows it (4-bit x as x * 17, X
// formats opaque), so the pixels on screen are the ones the format holds.
// Textures of one size live in the layers of shared GL array textures (pages):
// the 64x64 tiles of every large picture, say, are one GL texture, so the game's
// one-draw-per-tile becomes one GL draw per run of equal blend state.
#include "sdl_texture.h"

#include "pixel_formats.h"
#include "sdl_d3d.h"
#include "sdl_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace sdlplat {

// One GL array texture whose layers hold textures of one size. It starts small
// and doubles (re-uploading its textures from their CPU copies) up to a limit;
// a full page at its limit gets a sibling.
namespace {
// Counts the device's hand-overs of pending draws to GL; array textures that
// pending draws may still use are deleted at the next one.
unsigned handOvers = 1;
std::vector<GLuint> retired;
} // namespace

struct TexturePage {
    UINT width, height;
    GLuint name = 0;
    std::vector<SdlTexture*> layers; // null: free
    std::vector<unsigned> freedAt;   // hand-over count when the layer was last given up
    int maxLayers;

    TexturePage(UINT w, UINT h, int limit) : width(w), height(h), maxLayers(limit) {}

    // A free layer that no pending draw can still sample: one given up before
    // the last hand-over to GL.
    int CleanLayer() const
    {
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i] == nullptr && freedAt[i] < handOvers)
                return static_cast<int>(i);
        return -1;
    }

    // Moves to storage for `count` layers and writes every texture it holds.
    // The old array stays until the next hand-over, for the draws pending on it.
    void Allocate(int count)
    {
        if (name != 0)
            retired.push_back(name);
        gl::glGenTextures(1, &name);
        gl::glBindTexture(GL_TEXTURE_2D_ARRAY, name);
        gl::glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl::glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl::glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
        gl::glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                         count, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        layers.resize(static_cast<size_t>(count), nullptr);
        freedAt.resize(static_cast<size_t>(count), 0);
        for (SdlTexture* t : layers)
            if (t != nullptr)
                t->WriteLayer();
    }
};

namespace {

std::vector<std::unique_ptr<TexturePage>> pages;

// Layers per page: as many as the renderer allows, but no more than about
// 16 MB per page, so one odd large texture does not reserve a huge array.
int LayerLimit(UINT w, UINT h)
{
    GLint maxLayers = 256;
    gl::glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    const size_t budget = std::max<size_t>(1, (16u << 20) / bytes);
    return static_cast<int>(std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(maxLayers), budget)));
}

bool Empty(const TexturePage& p)
{
    return std::all_of(p.layers.begin(), p.layers.end(), [](SdlTexture* t) { return t == nullptr; });
}

// A page of the size with a free layer, growing or adding one when needed.
// Empty pages of other sizes are given back on the way.
TexturePage* PageWithRoom(UINT w, UINT h, int* layer)
{
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [&](const std::unique_ptr<TexturePage>& p) {
                                   if ((p->width == w && p->height == h) || !Empty(*p))
                                       return false;
                                   retired.push_back(p->name);
                                   return true;
                               }),
                pages.end());
    for (auto& p : pages) {
        if (p->width != w || p->height != h)
            continue;
        *layer = p->CleanLayer();
        if (*layer >= 0)
            return p.get();
        const int size = static_cast<int>(p->layers.size());
        if (size < p->maxLayers) {
            p->Allocate(std::min(size * 2, p->maxLayers));
            *layer = size;
            return p.get();
        }
    }
    pages.push_back(std::make_unique<TexturePage>(w, h, LayerLimit(w, h)));
    TexturePage* p = pages.back().get();
    // About a megabyte to start with, so loading a picture of many tiles does
    // not re-upload them at every doubling.
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    p->Allocate(static_cast<int>(std::min<size_t>(static_cast<size_t>(p->maxLayers), std::max<size_t>(4, (1u << 20) / bytes))));
    *layer = 0;
    return p;
}

} // namespace

void SdlTexture::HandedOver()
{
    ++handOvers;
    if (!retired.empty() && GlContext() != nullptr)
        gl::glDeleteTextures(static_cast<GLsizei>(retired.size()), retired.data());
    retired.clear();
}

SdlTexture::~SdlTexture()
{
    // The layer keeps its pixels for the draws still pending; it is written
    // again only after they went to GL.
    if (page_ != nullptr) {
        page_->layers[static_cast<size_t>(layer_)] = nullptr;
        page_->freedAt[static_cast<size_t>(layer_)] = handOvers;
    }
}

GLuint SdlTexture::ArrayName() const { return page_ != nullptr ? page_->name : 0; }

void SdlTexture::Upload()
{
    if (page_ == nullptr) {
        memtex::MemSurface* level = Level(0);
        int layer = -1;
        TexturePage* page = PageWithRoom(level->Width(), level->Height(), &layer);
        page->layers[static_cast<size_t>(layer)] = this;
        page_ = page;
        layer_ = layer;
    }
    if (uploaded_ != Version())
        WriteLayer();
}

void SdlTexture::WriteLayer()
{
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
    gl::glBindTexture(GL_TEXTURE_2D_ARRAY, page_->name);
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer_, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1,
                        GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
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

} // namespace sdlplat
