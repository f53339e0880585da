// quilzold-replay SCRIPT [FRAMES]: runs the game on the fake backend in the
// current folder with the keys of an input script, and prints one line of the
// game's state per drawn frame. The game cannot tell the script from a person:
// the keys reach it through the fake keyboard, frame by frame.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_platform.h"
#include "input_script.h"
#include "replay_trace.h"
#include "shell/main.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: quilzold-replay SCRIPT [FRAMES]\n");
        return 2;
    }
    InputScript script;
    std::string error;
    if (!script.Load(argv[1], &error)) {
        fprintf(stderr, "quilzold-replay: %s\n", error.c_str());
        return 2;
    }
    uint32_t frames = 3000;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long n = strtoul(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || n == 0 || n > 100000000ul) {
            fprintf(stderr, "quilzold-replay: FRAMES must be a whole number from 1 to 100000000\n");
            return 2;
        }
        frames = static_cast<uint32_t>(n);
    }

    const int result = fake::RunScript(script, [&](uint32_t frame) {
        ReplayTracePrint(stdout, frame);
        if (frame >= frames)
            quitRequested = 1;
    });
    fflush(stdout);
    return result;
}
