// Texture and surface loading with the PNG-to-FZL fall-back.
#include "gfx/image_load.h"

#include "d3dx8.h"
#include "gfx/fzl.h"
#include "gfx/logs.h"
#include "winpath.h"

#include <sys/stat.h>

#include <cstring>

namespace {

constexpr size_t kNameBuffer = 260;

// The text from the last '.' on, in lower case; "" when there is no '.'.
bool HasFzlExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return false;
    char ext[8] = {};
    const size_t len = std::strlen(dot);
    if (len != 4)
        return false;
    for (size_t i = 0; i < len; ++i)
        ext[i] = (dot[i] >= 'A' && dot[i] <= 'Z') ? static_cast<char>(dot[i] - 'A' + 'a') : dot[i];
    return std::strcmp(ext, ".fzl") == 0;
}

// base + ".fzl"; false when it does not fit the 260-byte buffer.
bool FzlName(const char* name, char out[kNameBuffer])
{
    const char* dot = std::strrchr(name, '.');
    const size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (base + 5 > kNameBuffer)
        return false;
    std::memcpy(out, name, base);
    std::memcpy(out + base, ".fzl", 5);
    return true;
}

// Whether a PNG file is large enough to hold the size its header claims: every
// row needs a filter byte and at least one bit per pixel, and zlib packs at
// most about 1032:1. A header that lies beyond that costs no surface.
bool PngSizePlausible(const char* name, uint32_t width, uint32_t height)
{
    FILE* f = WinFileOpen(name, "rb");
    if (f == nullptr)
        return false;
    const bool sized = std::fseek(f, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(f) : -1;
    std::fclose(f);
    const uint64_t least = uint64_t{height} * (1 + (uint64_t{width} + 7) / 8);
    return size > 0 && static_cast<uint64_t>(size) * 1032 + 1024 >= least;
}

} // namespace

// A folder opens for reading here but holds no image: it counts as missing,
// so a folder named like the PNG file does not hide the FZL file.
bool FileExists(const char* name)
{
    FILE* f = WinFileOpen(name, "rb");
    if (f == nullptr)
        return false;
    struct stat st;
    const bool folder = fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
    std::fclose(f);
    return !folder;
}

bool ReadPngSize(const char* name, uint32_t* width, uint32_t* height)
{
    static const unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    FILE* f = WinFileOpen(name, "rb");
    if (f == nullptr)
        return false;
    unsigned char head[25];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file too short to hold the size is refused rather than guessed at.
    if (n < 24 || std::memcmp(head, kSignature, 8) != 0)
        return false;
    *width = (uint32_t{head[16]} << 24) | (uint32_t{head[17]} << 16) | (uint32_t{head[18]} << 8) | head[19];
    *height = (uint32_t{head[20]} << 24) | (uint32_t{head[21]} << 16) | (uint32_t{head[22]} << 8) | head[23];
    return true;
}

int LoadTextureImage(IDirect3DDevice8* device, const char* name, IDirect3DTexture8** texture, D3DFORMAT format,
                     UINT mipLevels)
{
    if (!HasFzlExtension(name) && FileExists(name)) {
        if (FAILED(D3DXCreateTextureFromFileExA(device, name, 0, 0, mipLevels, 0, format, D3DPOOL_MANAGED,
                                                D3DX_FILTER_POINT, D3DX_DEFAULT, 0, nullptr, nullptr, texture))) {
            ErrorLogPrint("Texture:%s 読み込み失敗しました\n", name);
            return 1;
        }
        return 0;
    }
    char fzl[kNameBuffer];
    uint32_t width = 0, height = 0;
    // The file is checked before a texture of the size it claims is made: a
    // damaged header must not cost a texture of the device's largest size.
    if (!FzlName(name, fzl) || !FzlGetInfo(fzl, &width, &height, nullptr, nullptr) || !FzlCheckFile(fzl)) {
        ErrorLogPrint("TextureImage file:%s 読み込み失敗しました\n", name);
        return 1;
    }
    if (FAILED(D3DXCreateTexture(device, width, height, mipLevels, 0, format, D3DPOOL_MANAGED, texture))) {
        ErrorLogPrint("テクスチャ作成失敗 (W=%d,H=%d,F=%d)\n", static_cast<int>(width), static_cast<int>(height),
                      static_cast<int>(format));
        return 1;
    }
    if (!FzlToTexture(fzl, *texture)) {
        ErrorLogPrint("TextureImage file:%s 読み込み失敗しました\n", name);
        return 1;
    }
    return 0;
}

int LoadSurfaceImage(IDirect3DDevice8* device, const char* name, IDirect3DSurface8** surface, D3DFORMAT format)
{
    uint32_t width = 0, height = 0;
    if (!HasFzlExtension(name) && ReadPngSize(name, &width, &height)) {
        if (!PngSizePlausible(name, width, height) ||
            FAILED(device->CreateImageSurface(width, height, format, surface)) ||
            FAILED(D3DXLoadSurfaceFromFileA(*surface, nullptr, nullptr, name, nullptr, D3DX_FILTER_POINT, 0, nullptr))) {
            ErrorLogPrint("SurfaceImage file:%s サーフェイスに読み込めません\n", name);
            return 1;
        }
        return 0;
    }
    char fzl[kNameBuffer];
    if (!FzlName(name, fzl) || !FzlGetInfo(fzl, &width, &height, nullptr, nullptr)) {
        ErrorLogPrint("SurfaceImage file:%s 読み込み失敗しました\n", name);
        return 1;
    }
    // The file is checked before a surface of the size it claims is made; a
    // surface that could not be made is never filled.
    if (!FzlCheckFile(fzl) || FAILED(device->CreateImageSurface(width, height, format, surface)) ||
        !FzlToSurface(fzl, *surface)) {
        ErrorLogPrint("SurfaceImage file:%s 読み込み失敗しました\n", name);
        return 1;
    }
    return 0;
}
