// Checker of the real game's pictures of the golden frames.
//   golden_shots list DIR    prints the QUILZOLD_SHOTS setting that writes
//                            every golden frame of the scripted game to DIR
//   golden_shots check DIR   compares those pictures with the golden frames;
//                            differences are written beside them
// The frame-rate meter of the side panel (x 610-639, y 464-479) is left out:
// it shows the real clock's rate, which the fake's virtual clock keeps at 60.
#include <cstdio>
#include <cstring>
#include <string>

#include "golden_frames.h"
#include "golden_png.h"

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "usage: golden_shots list|check DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    if (std::strcmp(argv[1], "list") == 0) {
        std::string setting;
        for (const GoldenFrame& g : kGoldenFrames)
            if (!g.endingRun)
                setting += (setting.empty() ? "" : ",") + std::to_string(g.frame) + ":" + dir + "/" + g.name + ".png";
        std::printf("%s\n", setting.c_str());
        return 0;
    }
    int failed = 0, checked = 0;
    for (const GoldenFrame& g : kGoldenFrames) {
        if (g.endingRun)
            continue;
        Frame shot;
        const std::string path = dir + "/" + g.name + ".png";
        if (!ReadFramePng(path, &shot)) {
            std::printf("FAIL %s: no picture %s\n", g.name, path.c_str());
            ++failed;
            continue;
        }
        std::vector<FrameMask> masks;
        if (g.scene == kStage || g.scene == kClear)
            masks.push_back({610, 464, 640, 480});
        const std::string problem =
            CheckAgainstGolden(g.name, std::string(QZ_GOLDEN_DIR "/frames/") + g.name + ".png", shot, dir, masks);
        ++checked;
        if (problem.empty()) {
            std::printf("ok   %s (frame %u)\n", g.name, g.frame);
        } else {
            std::printf("FAIL %s\n", problem.c_str());
            ++failed;
        }
    }
    std::printf("%d frames checked, %d differ or are missing\n", checked, failed);
    return failed == 0 ? 0 : 1;
}
