// The entry point in the page: the page's language and the input script it
// was given, then the game's WinMain; when it returns (the player quit, or the
// page is closing) the player's files go to the browser's storage, and the
// next key, click or tap starts the game again in the same page.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "web_internal.h"
#include "winpath.h"

EM_JS(void, qz_game_ended, (int code), { Module.qzGameEnded(code); });
EM_JS(int, qz_page_in_english, (), { return Module.qzLanguage === 'en' ? 1 : 0; });
EM_JS(int, qz_restart_offered, (), { return Module.qzScriptUrl ? 0 : 1; });
EM_JS(void, qz_wait_for_restart, (), {
    Asyncify.handleSleep(function(wakeUp) { Module.qzAwaitRestart(wakeUp); });
});

int main()
{
    // The browser's languages choose the pictures as the locale does on the
    // desktop (the page decides, web_glue.js).
    if (qz_page_in_english())
        WinPathSetImageLanguage("en");
    if (!webplat::InputScriptFromPage()) {
        qz_game_ended(2);
        return 2;
    }
    for (;;) {
        char commandLine[] = "";
        const int result = WinMain(reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}), nullptr, commandLine, 1);
        qz_game_ended(result);
        // A replayed script has ended for good; a player's page waits for a
        // key, click or tap and plays again, with no reload.
        if (!qz_restart_offered())
            return result;
        qz_wait_for_restart();
        webplat::WindowForget();
    }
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
