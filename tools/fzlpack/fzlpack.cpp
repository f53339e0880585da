// fzlpack: packs PNG images into the game's FZL format (the game only reads it).
// Usage: fzlpack input.png [output.fzl]; without an output name the input's
// base name with ".fzl" is written next to it.
#include "fzl_write.h"
#include "png_decode.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s input.png [output.fzl]\n", argv[0]);
        return 2;
    }
    std::string out;
    if (argc == 3) {
        out = argv[2];
    } else {
        out = argv[1];
        const size_t dot = out.find_last_of('.');
        const size_t slash = out.find_last_of('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            out.erase(dot);
        out += ".fzl";
    }
    std::vector<uint8_t> bytes;
    pngdec::Image image;
    if (!pngdec::PngReadFile(argv[1], &bytes) || !pngdec::PngDecode(bytes.data(), bytes.size(), &image)) {
        std::fprintf(stderr, "fzlpack: %s is no readable PNG image\n", argv[1]);
        return 1;
    }
    if (!fzlwrite::WriteFile(out.c_str(), fzlwrite::Build(image.width, image.height, image.argb.data()))) {
        std::fprintf(stderr, "fzlpack: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %ux%u\n", out.c_str(), image.width, image.height);
    return 0;
}
