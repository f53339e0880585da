// libFuzzer target: the FZL reader on any file content, into textures and
// surfaces of every format it writes.
#include "fuzz_temp.h"
#include "gfx/fzl.h"
#include "mem_texture.h"

#include <unistd.h>

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("fzl_fuzz.fzl");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    uint32_t w = 0, h = 0, depth = 0, aux = 0;
    if (!FzlGetInfo(path.c_str(), &w, &h, &depth, &aux))
        return 0;
    FzlHeader header;
    uint8_t* pixels = FzlDecode(path.c_str(), &header);
    delete[] pixels;
    // Targets of the header's size (kept small so the fuzzer stays fast), and
    // one of another size, which must be refused without a write.
    if (w == 0 || h == 0 || w > 256 || h > 256)
        return 0;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R5G6B5}) {
        auto* texture = new memtex::MemTexture(nullptr, w, h, 1, format, D3DPOOL_MANAGED);
        FzlToTexture(path.c_str(), texture);
        texture->Release();
        auto* surface = new memtex::MemSurface(nullptr, w, h, format, D3DPOOL_SYSTEMMEM, nullptr);
        FzlToSurface(path.c_str(), surface);
        surface->Release();
    }
    auto* wrong = new memtex::MemTexture(nullptr, w + 1, h, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    if (FzlToTexture(path.c_str(), wrong))
        __builtin_trap();
    wrong->Release();
    return 0;
}
