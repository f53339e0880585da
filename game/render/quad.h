// The game's three drawing primitives (a textured quad, a grid of tiles, a
// quad of corner colours) and the screen-fill helpers built on the last one.
// Each sets all the device state it depends on before its one draw call.
#pragma once

#include "d3d8.h"

// Pre-transformed vertex of the format 0x144 (28 bytes).
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

constexpr DWORD kScreenVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

enum BlendMode { BlendAlpha = 0, BlendAdd = 1, BlendSubtract = 2, BlendAlphaSubtract = 3, BlendOpaque = 4 };

// Draws source rectangle src of texture (null: all of it) scaled, turned about
// the pivot (cx, cy) (texels from the rectangle's top-left), at (px, py, pz).
// An empty texture draws nothing. Always 0.
int DrawQuad(IDirect3DDevice8* device, IDirect3DTexture8* texture, const RECT* src, float sx, float sy, float sz,
             float rx, float ry, float rz, float cx, float cy, float px, float py, float pz, D3DCOLOR colour,
             int blend);
// Draws columns x rows whole tiles edge to edge; tiles[r * columns + c]. A
// missing array or first tile draws nothing; a missing tile is left out. Always 0.
int DrawTileGrid(IDirect3DDevice8* device, IDirect3DTexture8* const* tiles, int columns, int rows, float px, float py,
                 float pz, float sx, float sy, float sz, D3DCOLOR colour, int blend);
// An untextured quad with corners A, (B.x, A.y), B, (A.x, B.y) in those colours.
void DrawColourQuad(IDirect3DDevice8* device, float ax, float ay, float az, float bx, float by, float bz,
                    D3DCOLOR colourA, D3DCOLOR colourAB, D3DCOLOR colourB, D3DCOLOR colourBA, int blend);

void SetFillDevice(IDirect3DDevice8* device);
void FillScreenRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, int blend);
// Colours of (x0, y0), (x1, y0), (x1, y1), (x0, y1).
void FillScreenGradient(float x0, float y0, float x1, float y1, D3DCOLOR c00, D3DCOLOR c10, D3DCOLOR c11,
                        D3DCOLOR c01, int blend);
