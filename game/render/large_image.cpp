// Large tiled pictures. A tile that could not be made is left out of copying
// and drawing; an empty slot draws nothing.
#include "render/large_image.h"

#include "d3dx8.h"
#include "gfx/image_load.h"
#include "gfx/logs.h"
#include "render/quad.h"

#include <new>

// Indexed by slot through LoadLargeImage and the draw functions; each slot starts empty.
LargeImage largeImages[kLargeImageSlots];
IDirect3DDevice8* largeImageDevice = nullptr;
D3DFORMAT largeImageFormat = D3DFMT_A8R8G8B8;

int LargeImage::LoadPicture(IDirect3DDevice8* dev, const char* name, D3DFORMAT format)
{
    device = dev;
    // Drops any earlier picture, so a failed load leaves the slot empty; Release does not touch
    // the device that was just set.
    Release();
    IDirect3DSurface8* surface = nullptr;
    // The file is read as 32-bit ARGB whatever format the tiles use; the tile copy converts it.
    if (LoadSurfaceImage(dev, name, &surface, D3DFMT_A8R8G8B8) != 0) {
        if (surface != nullptr)
            surface->Release();
        // Logs the file name, and the load returns 1; a successful load returns 0.
        ErrorLogPrint("LargeTexture file:%s 読み込みに失敗したのでスキップ\n", name);
        return 1;
    }
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    // Both steps return 0 in every case, so success here only means the file was read; tiles that
    // could not be made just leave gaps.
    CreateTiles(dev, static_cast<int>(desc.Width), static_cast<int>(desc.Height), format);
    CopyTiles(surface);
    surface->Release();
    return 0;
}

int LargeImage::CreateTiles(IDirect3DDevice8* dev, int w, int h, D3DFORMAT format)
{
    device = dev;
    Release();
    if (w <= 0 || h <= 0)
        return 0;
    // Tiles needed to cover the picture, rounded up: a 640 x 480 picture gives 10 columns and 8
    // rows, with the last row only half used.
    const UINT cols = static_cast<UINT>((w + kLargeImageTile - 1) / kLargeImageTile);
    const UINT rws = static_cast<UINT>((h + kLargeImageTile - 1) / kLargeImageTile);
    // The trailing () zero-fills the array, so Release and the draw code see null for any tile
    // that was never made.
    tiles = new (std::nothrow) IDirect3DTexture8*[static_cast<size_t>(cols) * rws]();
    // When the allocation fails, the image stays empty, with columns and rows still 0 from
    // Release.
    if (tiles == nullptr)
        return 0;
    for (UINT i = 0; i < cols * rws; ++i)
        if (FAILED(D3DXCreateTexture(dev, kLargeImageTile, kLargeImageTile, 1, 0, format, D3DPOOL_MANAGED, &tiles[i])))
            tiles[i] = nullptr;
    columns = cols;
    rows = rws;
    width = w;
    height = h;
    tileSize = kLargeImageTile;
    return 0;
}

int LargeImage::CopyTiles(IDirect3DSurface8* source)
{
    if (tiles == nullptr || source == nullptr)
        return 0;
    for (UINT r = 0; r < rows; ++r) {
        for (UINT c = 0; c < columns; ++c) {
            IDirect3DTexture8* tile = tiles[r * columns + c];
            if (tile == nullptr)
                continue;
            // The tile's top-left corner in the picture. Edge tiles are clipped to what is left:
            // for a height of 480, the row starting at 448 copies 32 rows into the top of its
            // tile.
            const LONG x = static_cast<LONG>(c) * kLargeImageTile, y = static_cast<LONG>(r) * kLargeImageTile;
            LONG w = kLargeImageTile, h = kLargeImageTile;
            if (x + w > width)
                w = width - x;
            if (y + h > height)
                h = height - y;
            IDirect3DSurface8* level = nullptr;
            if (FAILED(tile->GetSurfaceLevel(0, &level)))
                continue;
            const RECT dest = {0, 0, w, h};
            const RECT src = {x, y, x + w, y + h};
            // Source and destination rectangles are the same size, so this is a copy with only a
            // format change; a colour key of 0 turns keying off.
            D3DXLoadSurfaceFromSurface(level, nullptr, &dest, source, nullptr, &src, D3DX_DEFAULT, 0);
            level->Release();
        }
    }
    return 0;
}

void LargeImage::Release()
{
    if (tiles != nullptr) {
        // columns * rows is the length of the array that CreateTiles made.
        for (UINT i = 0; i < columns * rows; ++i)
            if (tiles[i] != nullptr)
                tiles[i]->Release();
        delete[] tiles;
        tiles = nullptr;
    }
    // Zeroed even when there is no array, so drawing an empty image passes 0 columns and draws
    // nothing.
    columns = rows = 0;
    width = height = tileSize = 0;
}

int LargeImage::DrawPictureTransformed(IDirect3DDevice8* dev, float x, float y, float sx, float sy, D3DCOLOR colour,
                                       int blend)
{
    // Always drawn at depth 1000, with sz 1.
    return DrawTileGrid(dev, tiles, static_cast<int>(columns), static_cast<int>(rows), x, y, 1000, sx, sy, 1, colour,
                        blend);
}

int LargeImage::DrawPicture(IDirect3DDevice8* dev, float x, float y)
{
    // Unscaled, untinted and alpha-blended.
    return DrawPictureTransformed(dev, x, y, 1, 1, 0xFFFFFFFF, BlendAlpha);
}

// Must run before any large image is loaded or drawn; it only stores the device and format.
void InitLargeImages(IDirect3DDevice8* device, D3DFORMAT format)
{
    largeImageDevice = device;
    largeImageFormat = format;
}

int LoadLargeImage(int slot, const char* name)
{
    return largeImages[slot].LoadPicture(largeImageDevice, name, largeImageFormat);
}

int DrawLargeImageTransformed(int slot, float x, float y, float sx, float sy, D3DCOLOR colour, int blend)
{
    return largeImages[slot].DrawPictureTransformed(largeImageDevice, x, y, sx, sy, colour, blend);
}

int DrawLargeImage(int slot, float x, float y) { return largeImages[slot].DrawPicture(largeImageDevice, x, y); }

void ReleaseLargeImages()
{
    for (LargeImage& image : largeImages)
        image.Release();
}
