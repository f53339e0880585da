// QUILZOLD_SHOTS="FRAME:FILE[,FRAME:FILE...]": writes the back buffer of the
// chosen drawn frames as PNG files. With QUILZOLD_SCRIPT the frames are the
// same on every run, so tests and documentation get exactly the picture they
// ask for, whatever the machine's speed.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdl_d3d.h"
#include "sdl_internal.h"

namespace sdlplat {

namespace {

struct Shot {
    uint32_t frame;
    std::string file;
};

std::vector<Shot>& Shots()
{
    static std::vector<Shot> shots;
    return shots;
}

} // namespace

bool CaptureFromEnvironment()
{
    const char* setting = getenv("QUILZOLD_SHOTS");
    if (setting == nullptr || *setting == '\0')
        return true;
    std::string rest = setting;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const size_t colon = item.find(':');
        char* end = nullptr;
        const unsigned long frame = colon == std::string::npos ? 0 : strtoul(item.c_str(), &end, 10);
        if (frame == 0 || end != item.c_str() + colon || colon + 1 >= item.size()) {
            fprintf(stderr, "quilzold: QUILZOLD_SHOTS: \"%s\" is not FRAME:FILE\n", item.c_str());
            return false;
        }
        Shots().push_back({static_cast<uint32_t>(frame), item.substr(colon + 1)});
    }
    return true;
}

void CaptureFrame(SdlDevice& device, uint32_t frame)
{
    for (const Shot& shot : Shots()) {
        if (shot.frame != frame)
            continue;
        std::vector<DWORD> argb(640 * 480);
        device.ReadBackBuffer(argb.data());
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 640;
        image.height = 480;
        // ARGB words in memory order on a little-endian machine.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_write_to_file(&image, shot.file.c_str(), 0, argb.data(), 0, nullptr))
            fprintf(stderr, "quilzold: QUILZOLD_SHOTS: cannot write %s\n", shot.file.c_str());
    }
}

} // namespace sdlplat
