// The entry point in the page: the page's language and the input script it
// was given, then the game's WinMain; when it returns (the player quit, or the
// page is closing) the player's files go to the browser's storage, and the
// next key, click or tap starts the game again in the same page.
#include <emscripten.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game_progress.h"
#include "web_internal.h"
#include "winpath.h"

EM_JS(void, qz_game_ended, (int code), { Module.qzGameEnded(code); });
EM_JS(int, qz_page_in_english, (), { return Module.qzLanguage === 'en' ? 1 : 0; });
EM_JS(int, qz_restart_offered, (), { return Module.qzScriptUrl ? 0 : 1; });
EM_JS(void, qz_wait_for_restart, (), {
    Asyncify.handleSleep(function(wakeUp) { Module.qzAwaitRestart(wakeUp); });
});

// Tells the page of a kept game's file (its whole path in the page's files),
// when the page listens.
EM_JS(void, qz_replay_kept, (const char* path), {
    if (typeof Module.quilzoldReplayKept === 'function')
        Module.quilzoldReplayKept(UTF8ToString(path));
});

namespace {

void TellPageReplayKept(const std::string& path)
{
    char here[PATH_MAX];
    std::string whole = path;
    if (!path.empty() && path[0] != '/' && getcwd(here, sizeof here) != nullptr)
        whole = std::string(here) + (here[strlen(here) - 1] == '/' ? "" : "/") + path;
    qz_replay_kept(whole.c_str());
}

// --watch FILE among the page's arguments, or null.
const char* WatchArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], "--watch") == 0)
            return argv[i + 1];
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // The browser's languages choose the pictures as the locale does on the
    // desktop (the page decides, web_glue.js).
    if (qz_page_in_english())
        WinPathSetImageLanguage("en");
    if (!webplat::InputScriptFromPage()) {
        qz_game_ended(2);
        return 2;
    }
    // A recording to watch plays in a folder of its own (nothing the game
    // writes meanwhile reaches the player's stored files) and is no new game
    // to keep; the page does not offer to start again after it.
    InputScript watchedScript;
    std::unique_ptr<qzplat::ReplayWatch> watch;
    if (const char* path = WatchArgument(argc, argv); path != nullptr) {
        std::string error, folder;
        if (!qzplat::ReplayLoadForWatching(path, &watchedScript, &error) ||
            !qzplat::WatchFolderEnter(&folder, &error)) {
            fprintf(stderr, "quilzold: %s\n", error.c_str());
            qz_game_ended(1);
            return 1;
        }
        const char* slash = strrchr(path, '/');
        watch = std::make_unique<qzplat::ReplayWatch>(GameProgressNow, watchedScript, slash ? slash + 1 : path);
        webplat::WatchReplay(watch.get(), watchedScript);
        char commandLine[] = "";
        const int result = WinMain(reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}), nullptr, commandLine, 1);
        printf("%s\n", watch->Summary().c_str());
        qzplat::WatchFolderRemove(folder);
        qz_game_ended(result);
        return result;
    }
    for (;;) {
        // Each start in the page is a power-on: its games are kept from there.
        qzplat::ReplayKeeper keeper(GameProgressNow, GameRankingResults);
        keeper.OnKept(TellPageReplayKept);
        webplat::KeepReplays(&keeper, GameKeyboardBindingsNow);
        char commandLine[] = "";
        const int result = WinMain(reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}), nullptr, commandLine, 1);
        webplat::KeepReplays(nullptr);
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
