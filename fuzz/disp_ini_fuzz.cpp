// libFuzzer target: the disp.ini reader on any file content, and the writer's
// file read back.
#include "fuzz_temp.h"
#include "shell/disp_ini.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("disp_ini_fuzz.ini");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    int fullScreen = -7, textureSaving = -7;
    const int count = DispIniRead(path.c_str(), &fullScreen, &textureSaving);
    if (count < 0 || count > 2 || (count == 0 && (fullScreen != -7 || textureSaving != -7)))
        __builtin_trap();

    // Whatever was read, what the writer makes of it reads back the same.
    const bool wantFull = fullScreen > 0, wantSaving = textureSaving > 0;
    if (DispIniWrite(path.c_str(), wantFull, wantSaving) != 0)
        return 0;
    int full = -1, saving = -1;
    if (DispIniRead(path.c_str(), &full, &saving) != 2 || full != (wantFull ? 1 : 0) || saving != (wantSaving ? 1 : 0))
        __builtin_trap();
    return 0;
}
