// Texture objects and the 512-slot image pool the scenes draw sprites,
// fonts and particles from, by slot number.
#pragma once

#include "d3d8.h"

// One texture together with its top-level size. Drawing goes through DrawQuad, which draws nothing
// while texture is null.
class TextureObject {
public:
    // Release clears the pointer, so this still runs correctly after ReleaseImagePool.
    ~TextureObject() { Release(); }

    // Returns 0 on success and 1 on failure, after which the object is empty.
    int LoadFromFile(IDirect3DDevice8* device, const char* name, D3DFORMAT format, UINT mipLevels);
    void Release();
    int DrawRect(IDirect3DDevice8* device, float x, float y, int left, int top, int right, int bottom, float sx,
                 float sy, float rx, float ry, float rz, D3DCOLOR colour, int blend);
    int DrawCellTransformed(IDirect3DDevice8* device, float x, float y, int cw, int ch, int col, int row, float sx,
                            float sy, float rx, float ry, float rz, D3DCOLOR colour, int blend);
    int DrawCell(IDirect3DDevice8* device, float x, float y, int cw, int ch, int col, int row, D3DCOLOR colour,
                 int blend);
    int DrawCellCentred(IDirect3DDevice8* device, float x, float y, int cw, int ch, int col, int row, float sx,
                        float sy, float rx, float ry, float rz, D3DCOLOR colour, int blend);

    // Set by LoadFromFile; the draw methods use the device passed to them instead.
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;
    // Size of the top mip level in texels; 0 while the object is empty or when the size could not
    // be read.
    UINT width = 0;
    UINT height = 0;
};

// Slot numbers run from 0 to 511.
constexpr int kImagePoolSize = 512;

extern TextureObject imagePool[kImagePoolSize];
extern IDirect3DDevice8* imagePoolDevice;
extern D3DFORMAT imagePoolFormat;

// Sets the device and format that every pool function below uses.
void InitImagePool(IDirect3DDevice8* device, D3DFORMAT format);
int LoadPoolImage(int slot, const char* name, UINT mipLevels);
int DrawImageRect(int slot, float x, float y, int left, int top, int right, int bottom, float sx, float sy, float rx,
                  float ry, float rz, D3DCOLOR colour, int blend);
int DrawImageCellTransformed(int slot, float x, float y, int cw, int ch, int col, int row, float sx, float sy,
                             float rx, float ry, float rz, D3DCOLOR colour, int blend);
// Draws cell (col, row) of a cw x ch grid with its top-left corner at (x, y).
int DrawImageCell(int slot, float x, float y, int cw, int ch, int col, int row, D3DCOLOR colour, int blend);
int DrawImageCellCentred(int slot, float x, float y, int cw, int ch, int col, int row, float sx, float sy, float rx,
                         float ry, float rz, D3DCOLOR colour, int blend);
void ReleaseImagePool();
