// Reading a picture file whole, for the PNG decoder of either build.
#include "png_decode.h"

#include "winpath.h"

#include <cstdio>

namespace pngdec {

bool PngReadFile(const char* name, std::vector<uint8_t>* bytes)
{
    FILE* f = WinFileOpen(name, "rb");
    if (f == nullptr)
        return false;
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // A picture file of this size is no picture of ours.
        if (bytes->size() + n > (size_t{256} << 20)) {
            std::fclose(f);
            return false;
        }
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    std::fclose(f);
    return true;
}

} // namespace pngdec
