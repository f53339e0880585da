// libFuzzer target: the PNG decoder, the size reader and the D3DX surface
// loaders on any file content.
#include "d3dx8.h"
#include "fuzz_temp.h"
#include "gfx/image_load.h"
#include "mem_texture.h"
#include "png_decode.h"

#include <unistd.h>

#include <cstdio>
#include <string>

// The logs' deletion is never called here; no backend is linked to give it.
BOOL DeleteFileA(const char*) { return FALSE; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pngdec::Image image;
    if (pngdec::PngDecode(data, size, &image) && image.argb.size() != size_t{image.width} * image.height)
        __builtin_trap();

    static const std::string path = FuzzTempPath("png_fuzz.png");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    uint32_t w = 0, h = 0;
    ReadPngSize(path.c_str(), &w, &h);
    // Into surfaces smaller, equal or larger than the image, in a 16-bit format.
    for (UINT side : {1u, 7u, 64u}) {
        auto* surface = new memtex::MemSurface(nullptr, side, side, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM, nullptr);
        D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr);
        surface->Release();
    }
    return 0;
}
