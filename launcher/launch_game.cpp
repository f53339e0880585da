// Starting the game with execv, so the game takes over the launcher's process
// and the launcher is gone the moment the game exists.
#include "launch_game.h"

#include <cstdio>
#include <unistd.h>

const char* const kLauncherGamePath = "./quilzold";
const char* const kLauncherFallbackPath = "./mainhall";

namespace {

// Returns only when the program could not be started.
void LauncherExec(const char* path)
{
    char* const argv[] = {const_cast<char*>(path), nullptr};
    execv(path, argv);
}

} // namespace

int LauncherStartGame()
{
    // Anything still buffered would otherwise be lost with the old image.
    fflush(nullptr);
    LauncherExec(kLauncherGamePath);
    LauncherExec(kLauncherFallbackPath);
    return -1;
}

int LauncherWatchReplay(const char* file)
{
    fflush(nullptr);
    char* const argv[] = {const_cast<char*>(kLauncherGamePath), const_cast<char*>("--watch"),
                          const_cast<char*>(file), nullptr};
    execv(kLauncherGamePath, argv);
    return -1;
}
