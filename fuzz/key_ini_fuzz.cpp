// libFuzzer target: the key.ini reader on any file content. Every binding it
// takes must index inside the keyboard state or the button array.
#include "fuzz_temp.h"
#include "input/input.h"

#include <unistd.h>

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("key_ini_fuzz.ini");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    KeyConfig c = KeyConfigDefaults();
    KeyConfigRead(path.c_str(), &c);
    for (int column = 0; column < 2; ++column) {
        for (int key : {c.up[column], c.down[column], c.left[column], c.right[column], c.key1[column],
                        c.key2[column], c.key3[column], c.key4[column]})
            if (key < 0 || key > 255)
                __builtin_trap();
        for (int button : {c.pad1[column], c.pad2[column], c.pad3[column], c.pad4[column]})
            if (button < 0 || button > 127)
                __builtin_trap();
    }
    return 0;
}
