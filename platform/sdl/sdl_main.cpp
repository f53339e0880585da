// The process entry point of the real program: SDL start-up, the signals that
// ask the game to close, then the game's WinMain.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>
#include <string>

#include "game_progress.h"
#include "image_prefetch.h"
#include "replay_keeper.h"
#include "replay_watch.h"
#include "sdl_internal.h"
#include "ui_language.h"
#include "winpath.h"

namespace {

void OnCloseSignal(int)
{
    sdlplat::closeSignal = 1;
}

// SDL's drivers that show nothing on any screen.
bool IsHeadlessVideoDriver(const char* name)
{
    return name != nullptr && (strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0);
}

// The heap grows in steps of 64 MB of address space, the first of which the
// kernel may back with 2 MB pages: the start-up's allocations (the graphics
// driver's, its shader compiler's) then fault in a page per 2 MB instead of
// per 4 KB, where each fault costs about 12 us on a virtual machine. Where
// malloc maps large blocks and when it gives memory back stays as it was
// (raising those limits cost a busy stage about a fifth more CPU).
void PrepareHeap()
{
#if defined(M_MMAP_THRESHOLD) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    mallopt(M_TOP_PAD, 64 << 20);
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    // Blocks below the size malloc maps on their own, until one no longer fits
    // at the top: malloc then grows the heap by it and the padding, which
    // stays as free top memory when they are given back.
    void* blocks[64];
    int n = 0;
    while (n < 64 && reinterpret_cast<uintptr_t>(sbrk(0)) == before && (blocks[n] = malloc(64 << 10)) != nullptr)
        ++n;
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    while (n > 0)
        free(blocks[--n]);
    const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1), to = after & ~(kHugePage - 1);
    if (before != static_cast<uintptr_t>(-1) && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// The watch's folder goes however the process ends through exit (a fatal
// error of the game's included).
std::string folderToRemove;

void RemoveAtExit(const std::string& folder)
{
    folderToRemove = folder;
    atexit([] { qzplat::WatchFolderRemove(folderToRemove); });
}

// --watch FILE: the recording to play; null without. False on a bad command line.
bool ReadArguments(int argc, char** argv, const char** watchPath)
{
    *watchPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--watch") != 0)
            continue;
        if (i + 1 >= argc || *watchPath != nullptr) {
            fprintf(stderr, "usage: quilzold [--watch FILE]\n");
            return false;
        }
        *watchPath = argv[++i];
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* watchPath = nullptr;
    if (!ReadArguments(argc, argv, &watchPath))
        return 2;
    // A recording to watch is read before anything else, so a damaged one
    // is told at once; the watch then runs in a folder of its own.
    InputScript watchedScript;
    std::unique_ptr<qzplat::ReplayWatch> watch;
    std::string watchFolder;
    if (watchPath != nullptr) {
        std::string error;
        if (!qzplat::ReplayLoadForWatching(watchPath, &watchedScript, &error)) {
            fprintf(stderr, "quilzold: %s\n", error.c_str());
            return 1;
        }
        const char* slash = strrchr(watchPath, '/');
        watch = std::make_unique<qzplat::ReplayWatch>(GameProgressNow, watchedScript, slash ? slash + 1 : watchPath);
    }

    PrepareHeap();
    // Our own handlers for all three: each becomes WM_CLOSE, so a logout or
    // Ctrl+C shuts the game down through its normal order (the ranking is saved).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The game sleeps between frames itself; the screen saver may not.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Without a display the game still starts: its window and device set-up
    // then fail the way the game reports (error.log, message, exit).
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "quilzold: no video: %s\n", SDL_GetError());
    } else if (IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()) && getenv("SDL_VIDEODRIVER") == nullptr) {
        // With no display (DISPLAY unset or naming no server) SDL falls back
        // to a window nobody sees, and the game would play on unseen for ever.
        // Only a driver asked for by name may run without a screen.
        fprintf(stderr, "quilzold: no display to open the window on (DISPLAY is %s)\n",
                getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "not set");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // SDL_CreateWindow would bring video up again by itself, with the same
        // fallback: name a driver that does not exist, so it fails instead.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "none");
    }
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
    if (watch != nullptr) {
        std::string error;
        if (!qzplat::WatchFolderEnter(&watchFolder, &error)) {
            fprintf(stderr, "quilzold: %s\n", error.c_str());
            return 1;
        }
        RemoveAtExit(watchFolder);
        sdlplat::WatchReplay(watch.get(), watchedScript);
    }
    // Every finished game is kept in replays/; a watched one is not a new game.
    static qzplat::ReplayKeeper keeper(GameProgressNow, GameRankingResults);
    if (watch == nullptr)
        sdlplat::KeepReplays(&keeper, GameKeyboardBindingsNow);

    // Pictures with words in them come in the player's language where one
    // was made; Japanese, the original, needs no folder of its own.
    if (UiLanguageForThisRun() != UiLanguage::Japanese)
        WinPathSetImageLanguage(UiLanguageCode(UiLanguageForThisRun()));

    char commandLine[] = "";
    const int result = WinMain(reinterpret_cast<HINSTANCE>(uintptr_t{0x400000}), nullptr, commandLine, 1);
    // A game closed before its loading took the pictures leaves the worker
    // decoding: stopped before the statics it uses go with the return.
    ImagePrefetchStop();
    sdlplat::InputScriptsClose();
    if (watch != nullptr) {
        printf("%s\n", watch->Summary().c_str());
    }
    return result;
}
