// Image files into textures and surfaces: PNG through D3DX, with the FZL file
// of the same base name read instead when the PNG is missing (or, for a
// surface, is no PNG) or when the name itself ends in ".fzl".
#pragma once

#include "d3d8.h"

#include <cstdint>

// 0 on success, 1 on failure with the message already in error.log. The caller
// owns whatever the out parameter receives, also after a failure.
int LoadTextureImage(IDirect3DDevice8* device, const char* name, IDirect3DTexture8** texture, D3DFORMAT format,
                     UINT mipLevels);
int LoadSurfaceImage(IDirect3DDevice8* device, const char* name, IDirect3DSurface8** surface, D3DFORMAT format);
// True when the file starts with the PNG signature and holds a whole size.
bool ReadPngSize(const char* name, uint32_t* width, uint32_t* height);
bool FileExists(const char* name);
