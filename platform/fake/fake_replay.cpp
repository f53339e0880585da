// Headless replays: the replay tool's and the ranking server's way of running
// a recorded game on the fake backend.
#include "fake_input_audio.h"
#include "fake_platform.h"
#include "input_script.h"

namespace fake {

int RunScript(const InputScript& script, const std::function<void(uint32_t frame)>& afterFrame)
{
    Reset();
    ResetInputAudio();
    // Nothing looks at the pictures: skip recording and rasterising the draws.
    config().recordDraws = false;
    uint32_t frame = 1;
    script.FillKeyboard(frame, Input().keys);
    config().onPresent = [&] {
        afterFrame(frame);
        ++frame;
        script.FillKeyboard(frame, Input().keys);
        // The call record would grow with every frame of a long replay.
        Calls().clear();
    };
    char commandLine[] = "";
    const int result = WinMain(nullptr, nullptr, commandLine, 1);
    config().onPresent = nullptr;
    return result;
}

} // namespace fake
