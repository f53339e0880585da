// The process entry point of the real program: SDL start-up, the signals that
// ask the game to close, then the game's WinMain.
#include <csignal>
#include <cstdio>

#include "sdl_internal.h"

namespace {

void OnCloseSignal(int)
{
    sdlplat::closeSignal = 1;
}

} // namespace

int main(int, char**)
{
    // Our own handlers for all three: each becomes WM_CLOSE, so a logout or
    // Ctrl+C shuts the game down through its normal order (the ranking is saved).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The game sleeps between frames itself; the screen saver may not.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Without a display the game still starts: its window and device set-up
    // then fail the way the game reports (error.log, message, exit).
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        fprintf(stderr, "quilzold: no video: %s\n", SDL_GetError());
    atexit(SDL_Quit);

    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    // A bad input script is a clear error before any window opens.
    if (!sdlplat::InputScriptsFromEnvironment() || !sdlplat::CaptureFromEnvironment())
        return 2;

    char commandLine[] = "";
    const int result = WinMain(reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}), nullptr, commandLine, 1);
    sdlplat::InputScriptsClose();
    return result;
}
