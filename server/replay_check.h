// The game replayed from power-on with a recording's keys, up to the first
// game over: what the verifier child runs. It links the game with the test
// backend, so it runs once per process (the game keeps its state in
// process-wide records).
#pragma once

#include <cstdint>
#include <string>

namespace rankd {

struct ReplayResult {
    bool gameOver = false;
    std::string error; // why there is no result (unreadable script, no game over)
    int64_t score = 0, stage = 0;
    int64_t frames = 0; // drawn frames from power-on to the game-over screen
    // The server could not verify (no folder, no process, out of wall-clock
    // time on a busy machine): not the recording's fault, so it is tried again.
    bool serverFault = false;
};

// Runs in the current folder, with or without the game's image/, sound/ and
// music/: the rules never depend on them, and without pictures the game skips
// its drawing. Gives up after frameCap frames,
// or when the recording has ended and no game is in play.
ReplayResult ReplayToGameOver(const std::string& scriptText, uint32_t frameCap);

// The child's side: reads the script from standard input (at most maxBytes),
// replays it, and writes one line to standard output:
//   "gameover SCORE STAGE FRAMES" or "error MESSAGE".
int VerifyChildMain(uint32_t frameCap, size_t maxBytes);

} // namespace rankd
