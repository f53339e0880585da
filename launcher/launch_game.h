// Starting the game: the game program replaces the launcher's process.
#pragma once

// Program names tried in order, relative to the working directory.
extern const char* const kLauncherGamePath;
extern const char* const kLauncherFallbackPath;

// Replaces this process by "./quilzold", else by "./mainhall", each with its
// own name as the only argument and this process's environment. Never searches
// PATH. Returns -1 only when neither could be started.
int LauncherStartGame();

// Replaces this process by "./quilzold --watch FILE" (the game only: the
// fallback program knows no replays). The file is passed as one argument,
// never through a shell. Returns -1 only when the game could not be started.
int LauncherWatchReplay(const char* file);
