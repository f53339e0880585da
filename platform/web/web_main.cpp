// The entry point in the page: the input script the page was given, then the
// game's WinMain; when it returns (the player quit, or the page is closing)
// the player's files go to the browser's storage.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "web_internal.h"

EM_JS(void, qz_game_ended, (int code), { Module.qzGameEnded(code); });

int main()
{
    if (!webplat::InputScriptFromPage()) {
        qz_game_ended(2);
        return 2;
    }
    char commandLine[] = "";
    const int result = WinMain(reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}), nullptr, commandLine, 1);
    qz_game_ended(result);
    return result;
}

// The C library here has no quick_exit handlers; the page never ends a
// process that way, but the game registers one (its ranking), and a fatal end
// of ours runs them as the desktop's lost-display path does.
namespace {
void (*quickExitHandlers[32])(void);
int quickExitCount = 0;
} // namespace

extern "C" int at_quick_exit(void (*handler)(void))
{
    if (handler == nullptr || quickExitCount == 32)
        return -1;
    quickExitHandlers[quickExitCount++] = handler;
    return 0;
}

extern "C" void quick_exit(int code)
{
    while (quickExitCount > 0)
        quickExitHandlers[--quickExitCount]();
    qz_game_ended(code);
    _Exit(code);
}
