// Frames as PNG files and their pixel-exact comparison, shared by the
// fake-backend test and the checker of the real game's frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kFrameWidth = 640, kFrameHeight = 480;

// A frame as 0x00RRGGBB words, top row first. The back buffer's alpha is not
// shown on screen, so it is neither stored nor compared.
using Frame = std::vector<uint32_t>;

Frame FrameFromArgb(const uint32_t* argb);
bool ReadFramePng(const std::string& path, Frame* frame);
bool WriteFramePng(const std::string& path, const Frame& frame);

// A rectangle left out of a comparison (right and bottom exclusive).
struct FrameMask {
    int x0, y0, x1, y1;
};

struct FrameDiff {
    int differing = 0;      // pixels that differ
    int firstX = -1, firstY = -1;
    uint32_t expected = 0, actual = 0; // at the first difference
    int minX = 0, minY = 0, maxX = -1, maxY = -1; // bounding box of the differences
};

FrameDiff CompareFrames(const Frame& expected, const Frame& actual, const std::vector<FrameMask>& masks = {});
std::string DescribeDiff(const FrameDiff& d);

// Compares actual with the PNG at goldenPath. On a difference (or a missing
// golden file) writes <outDir>/<name>.actual.png and <name>.diff.png (the
// expected frame dimmed to grey, differing pixels in magenta) and returns a
// message naming them; returns "" when the frames are equal.
std::string CheckAgainstGolden(const std::string& name, const std::string& goldenPath, const Frame& actual,
                               const std::string& outDir, const std::vector<FrameMask>& masks = {});
