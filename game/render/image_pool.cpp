// Texture objects and the image pool. An empty slot draws nothing.
#include "render/image_pool.h"

#include "gfx/image_load.h"
#include "render/quad.h"

#include <cstdlib>

// Indexed by slot number through the free functions below. Each entry starts empty, and its
// destructor gives back any texture that ReleaseImagePool has not already released.
TextureObject imagePool[kImagePoolSize];
// Null until InitImagePool runs; while it is null, every pool draw reaches DrawQuad with no device
// and draws nothing.
IDirect3DDevice8* imagePoolDevice = nullptr;
D3DFORMAT imagePoolFormat = D3DFMT_A8R8G8B8;

int TextureObject::LoadFromFile(IDirect3DDevice8* dev, const char* name, D3DFORMAT format, UINT mipLevels)
{
    // Releasing first means a failed load leaves the object empty instead of still holding the
    // previous picture.
    Release();
    device = dev;
    IDirect3DTexture8* loaded = nullptr;
    // A nonzero result from the loader counts as failure; this method then returns 1, and it
    // returns 0 on success.
    if (LoadTextureImage(dev, name, &loaded, format, mipLevels) != 0) {
        // A texture made before the failure is ours to give back.
        if (loaded != nullptr)
            loaded->Release();
        width = height = 0;
        return 1;
    }
    texture = loaded;
    D3DSURFACE_DESC desc;
    // If the size cannot be read, width and height keep the zeros that Release set.
    if (texture != nullptr && SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
        width = desc.Width;
        height = desc.Height;
    }
    return 0;
}

void TextureObject::Release()
{
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    width = height = 0;
}

int TextureObject::DrawRect(IDirect3DDevice8* dev, float x, float y, int left, int top, int right, int bottom,
                            float sx, float sy, float rx, float ry, float rz, D3DCOLOR colour, int blend)
{
    const RECT src = {left, top, right, bottom};
    // The pivot is the centre of the rectangle, so a scale or turn acts about its middle while (x,
    // y) stays the corner of the unturned, scaled rectangle.
    const float cx = static_cast<float>(std::abs(right - left)) / 2, cy = static_cast<float>(std::abs(bottom - top)) / 2;
    return DrawQuad(dev, texture, &src, sx, sy, 1, rx, ry, rz, cx, cy, x, y, 0, colour, blend);
}

int TextureObject::DrawCellTransformed(IDirect3DDevice8* dev, float x, float y, int cw, int ch, int col, int row,
                                       float sx, float sy, float rx, float ry, float rz, D3DCOLOR colour, int blend)
{
    // The sheet is a grid of cw x ch cells counted from zero: cw 32, ch 16, col 2, row 1 gives the
    // source rectangle from 64,16 to 96,32.
    const RECT src = {cw * col, ch * row, cw * col + cw, ch * row + ch};
    return DrawQuad(dev, texture, &src, sx, sy, 1, rx, ry, rz, cw / 2.0f, ch / 2.0f, x, y, 0, colour, blend);
}

int TextureObject::DrawCell(IDirect3DDevice8* dev, float x, float y, int cw, int ch, int col, int row, D3DCOLOR colour,
                            int blend)
{
    const RECT src = {cw * col, ch * row, cw * col + cw, ch * row + ch};
    // No scale or turn, so (x, y) is the cell's top-left corner on screen.
    return DrawQuad(dev, texture, &src, 1, 1, 1, 0, 0, 0, cw / 2.0f, ch / 2.0f, x, y, 0, colour, blend);
}

int TextureObject::DrawCellCentred(IDirect3DDevice8* dev, float x, float y, int cw, int ch, int col, int row, float sx,
                                   float sy, float rx, float ry, float rz, D3DCOLOR colour, int blend)
{
    const RECT src = {cw * col, ch * row, cw * col + cw, ch * row + ch};
    // Moving the corner back by half the scaled cell makes (x, y) the cell's centre: cw 32 at sx 2
    // puts the left edge at x - 32.
    return DrawQuad(dev, texture, &src, sx, sy, 1, rx, ry, rz, cw / 2.0f, ch / 2.0f, x - cw * sx / 2, y - ch * sy / 2,
                    0, colour, blend);
}

// Must run before any load or draw through the pool; it only stores the device and format and
// creates nothing.
void InitImagePool(IDirect3DDevice8* device, D3DFORMAT format)
{
    imagePoolDevice = device;
    imagePoolFormat = format;
}

int LoadPoolImage(int slot, const char* name, UINT mipLevels)
{
    // slot must lie in 0 to kImagePoolSize - 1, because it indexes the array directly.
    return imagePool[slot].LoadFromFile(imagePoolDevice, name, imagePoolFormat, mipLevels);
}

int DrawImageRect(int slot, float x, float y, int left, int top, int right, int bottom, float sx, float sy, float rx,
                  float ry, float rz, D3DCOLOR colour, int blend)
{
    return imagePool[slot].DrawRect(imagePoolDevice, x, y, left, top, right, bottom, sx, sy, rx, ry, rz, colour, blend);
}

int DrawImageCellTransformed(int slot, float x, float y, int cw, int ch, int col, int row, float sx, float sy,
                             float rx, float ry, float rz, D3DCOLOR colour, int blend)
{
    return imagePool[slot].DrawCellTransformed(imagePoolDevice, x, y, cw, ch, col, row, sx, sy, rx, ry, rz, colour,
                                               blend);
}

int DrawImageCell(int slot, float x, float y, int cw, int ch, int col, int row, D3DCOLOR colour, int blend)
{
    return imagePool[slot].DrawCell(imagePoolDevice, x, y, cw, ch, col, row, colour, blend);
}

int DrawImageCellCentred(int slot, float x, float y, int cw, int ch, int col, int row, float sx, float sy, float rx,
                         float ry, float rz, D3DCOLOR colour, int blend)
{
    return imagePool[slot].DrawCellCentred(imagePoolDevice, x, y, cw, ch, col, row, sx, sy, rx, ry, rz, colour, blend);
}

void ReleaseImagePool()
{
    // Leaves every slot empty; slots can be loaded again afterwards.
    for (TextureObject& t : imagePool)
        t.Release();
}
