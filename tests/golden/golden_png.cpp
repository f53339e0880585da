/*
 * Reads, writes and compares 640x480 frames kept as 0x00RRGGBB words. ReadFramePng decodes with
 * libpng's simplified API and passes the pixels through FrameFromArgb, which drops alpha.
 * WriteFramePng encodes RGB rows with libpng's classic API. CompareFrames counts differing pixels
 * outside the masks, keeping the first one and their bounding box. CheckAgainstGolden joins these:
 * on a difference or an unreadable golden it writes the drawn frame, and a difference picture when
 * there is a golden, beside a message.
 */
#include "golden_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

Frame FrameFromArgb(const uint32_t* argb)
{
    Frame f(static_cast<size_t>(kFrameWidth) * kFrameHeight);
    // argb must hold at least one full frame of words; 0x80FF0000, for example, is stored as
    // 0x00FF0000.
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = argb[i] & 0xFFFFFFu;
    return f;
}

bool ReadFramePng(const std::string& path, Frame* frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Checked before any pixel is read, because argb below has room for exactly one 640x480 frame.
    if (image.width != kFrameWidth || image.height != kFrameHeight) {
        png_image_free(&image);
        return false;
    }
    // BGRA bytes are ARGB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> argb(static_cast<size_t>(kFrameWidth) * kFrameHeight);
    // A row stride of 0 means the rows are packed 640*4 bytes apart.
    if (!png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr))
        return false;
    *frame = FrameFromArgb(argb.data());
    return true;
}

bool WriteFramePng(const std::string& path, const Frame& frame)
{
    // RGB only: the files are committed and the alpha channel is not shown.
    std::vector<uint8_t> rgb(frame.size() * 3);
    for (size_t i = 0; i < frame.size(); ++i) {
        // 0x00123456 gives the bytes 12, 34, 56 in red, green, blue order.
        rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Read again after a longjmp from libpng: kept in memory, not a register.
    volatile bool ok = info != nullptr;
    // libpng reports a write error by jumping back here with a nonzero value, which takes the else
    // branch so the structs are still destroyed and false is returned.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, kFrameWidth, kFrameHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kFrameHeight; ++y)
            png_write_row(png, rgb.data() + static_cast<size_t>(y) * kFrameWidth * 3);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed on every path after it opened; a failed close also counts as failure.
    return std::fclose(file) == 0 && ok;
}

namespace {

bool Masked(int x, int y, const std::vector<FrameMask>& masks)
{
    // With no masks every pixel is compared.
    for (const FrameMask& m : masks)
        if (x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1)
            return true;
    return false;
}

} // namespace

FrameDiff CompareFrames(const Frame& expected, const Frame& actual, const std::vector<FrameMask>& masks)
{
    FrameDiff d;
    // The box starts inverted, with the minimums past the frame and the maximums at -1, so the
    // first difference sets all four; with none it stays inverted.
    d.minX = kFrameWidth;
    d.minY = kFrameHeight;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kFrameWidth + x;
            if (expected[i] == actual[i] || Masked(x, y, masks))
                continue;
            // Post-increment: the first difference is recorded while the count is still 0.
            if (d.differing++ == 0) {
                d.firstX = x;
                d.firstY = y;
                d.expected = expected[i];
                d.actual = actual[i];
            }
            d.minX = std::min(d.minX, x);
            d.minY = std::min(d.minY, y);
            d.maxX = std::max(d.maxX, x);
            d.maxY = std::max(d.maxY, y);
        }
    return d;
}

std::string DescribeDiff(const FrameDiff& d)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d pixels differ within x %d-%d, y %d-%d; first at (%d, %d): expected %06X, got %06X", d.differing,
                  d.minX, d.maxX, d.minY, d.maxY, d.firstX, d.firstY, d.expected, d.actual);
    return text;
}

std::string CheckAgainstGolden(const std::string& name, const std::string& goldenPath, const Frame& actual,
                               const std::string& outDir, const std::vector<FrameMask>& masks)
{
    Frame expected;
    const bool haveGolden = ReadFramePng(goldenPath, &expected);
    FrameDiff d;
    // Without a golden file d stays default and only the drawn frame is written.
    if (haveGolden) {
        d = CompareFrames(expected, actual, masks);
        if (d.differing == 0)
            return "";
    }
    std::error_code ec;
    // The error code keeps a failed directory creation from throwing; the writes that follow then
    // fail unreported.
    std::filesystem::create_directories(outDir, ec);
    const std::string actualPath = outDir + "/" + name + ".actual.png";
    const std::string diffPath = outDir + "/" + name + ".diff.png";
    WriteFramePng(actualPath, actual);
    if (!haveGolden)
        return name + ": cannot read " + goldenPath + "; the frame drawn is in " + actualPath;
    Frame diff(expected.size());
    for (size_t i = 0; i < diff.size(); ++i) {
        const uint32_t c = expected[i];
        // The channel sum over 6 is half the mean, so white gives 765/6 = 127, drawn as 0x7F7F7F.
        const uint32_t grey = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 6;
        const int x = static_cast<int>(i % kFrameWidth), y = static_cast<int>(i / kFrameWidth);
        // The same equality and mask test as CompareFrames, so the magenta pixels are exactly the
        // counted ones.
        diff[i] = expected[i] != actual[i] && !Masked(x, y, masks) ? 0xFF00FFu : grey * 0x010101u;
    }
    WriteFramePng(diffPath, diff);
    return name + ": " + DescribeDiff(d) + "\n  drawn: " + actualPath + "\n  difference: " + diffPath +
           "\n  expected: " + goldenPath;
}
