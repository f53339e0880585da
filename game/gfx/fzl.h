// The FZL image reader: a 64-byte header and one zlib stream of four 8-bit
// planes (blue, green, red, alpha), decoded into textures and surfaces.
#pragma once

#include "d3d8.h"

#include <cstdint>

constexpr int kFzlHeaderSize = 64;
// Larger images are refused before anything is allocated for them.
constexpr uint32_t kFzlMaxDimension = 8192;

// Nibble4[v] = round(v * 15 / 255): an 8-bit channel rounded to 4 bits.
extern const uint8_t Nibble4[256];

struct FzlHeader {
    uint32_t dataSize, bitDepth, aux, width, height;
};

// True when 64 bytes were read and the first three are "FZL".
bool FzlReadHeader(const char* path, uint8_t header[kFzlHeaderSize]);
// FzlReadHeader's result; the outs (each may be null) are written in every case.
bool FzlGetInfo(const char* path, uint32_t* width, uint32_t* height, uint32_t* bitDepth, uint32_t* aux);
// Inflates the payload into dest (dataSize bytes); the length, or 0 on failure.
uint32_t FzlReadPlanes(const char* path, uint8_t* dest, uint32_t dataSize);
// True when the header is sound and the file large enough to justify the size
// it claims: checked before anything of that size is made for the image.
bool FzlCheckFile(const char* path);
// Interleaved 32-bit pixels (B, G, R, A bytes), or null; free with delete[].
uint8_t* FzlDecode(const char* path, FzlHeader* header);
bool FzlToTexture(const char* path, IDirect3DTexture8* texture);
bool FzlToSurface(const char* path, IDirect3DSurface8* surface);
