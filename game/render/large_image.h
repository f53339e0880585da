// Screen-size pictures cut into 64x64 tile textures and drawn edge to edge;
// the 128-slot table the scenes load backgrounds into.
#pragma once

#include "d3d8.h"

// A picture held as a row-major grid of square tile textures; tiles[r * columns + c] covers the
// picture starting c and r tile sizes from its top-left corner.
class LargeImage {
public:
    ~LargeImage() { Release(); }

    int LoadPicture(IDirect3DDevice8* device, const char* name, D3DFORMAT format);
    // Replaces any picture with blank tiles covering width x height; always returns 0.
    int CreateTiles(IDirect3DDevice8* device, int width, int height, D3DFORMAT format);
    int CopyTiles(IDirect3DSurface8* source);
    void Release();
    int DrawPictureTransformed(IDirect3DDevice8* device, float x, float y, float sx, float sy, D3DCOLOR colour,
                               int blend);
    int DrawPicture(IDirect3DDevice8* device, float x, float y);

    IDirect3DDevice8* device = nullptr;
    // Owned array of columns * rows entries, null where a tile could not be made.
    IDirect3DTexture8** tiles = nullptr;
    UINT columns = 0;
    UINT rows = 0;
    // Picture size in pixels; tiles on the right and bottom edges may hold only part of it.
    int width = 0;
    int height = 0;
    int tileSize = 0;
};

// Slots 0 to 127.
constexpr int kLargeImageSlots = 128;
// Tile edge in pixels; every tile is this size on both sides.
constexpr int kLargeImageTile = 64;

extern LargeImage largeImages[kLargeImageSlots];
extern IDirect3DDevice8* largeImageDevice;
extern D3DFORMAT largeImageFormat;

void InitLargeImages(IDirect3DDevice8* device, D3DFORMAT format);
int LoadLargeImage(int slot, const char* name);
int DrawLargeImageTransformed(int slot, float x, float y, float sx, float sy, D3DCOLOR colour, int blend);
int DrawLargeImage(int slot, float x, float y);
void ReleaseLargeImages();
