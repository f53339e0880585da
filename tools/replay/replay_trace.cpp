// The replay trace, read from the game's own globals.
#include "replay_trace.h"

#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/random.h"
#include "play/stage_scene.h"
#include "shell/scene.h"

// Formats one space-separated line from the game's globals, without a trailing newline, in the
// field order listed in the header.
std::string ReplayTraceLine(uint32_t frame)
{
    char line[320];
    // snprintf truncates at 319 characters instead of overflowing; randomState prints as eight
    // zero-padded hex digits.
    snprintf(line, sizeof line, "%u %d %d %d %u %u %u %.3f %.3f %d %d %d %d %d %08x", frame, currentScene,
             gameState.level, gameState.lives, gameState.score, gameState.hiScore, gameState.nextExtendScore,
             static_cast<double>(player.x), static_cast<double>(player.vx), CountAliveEnemies(), CountActiveBullets(),
             CountActiveShots(), bonusShip.active, missPause, randomState);
    return line;
}

void ReplayTracePrint(FILE* out, uint32_t frame)
{
    // Writes without flushing; main flushes stdout once after the run.
    fputs(ReplayTraceLine(frame).c_str(), out);
    fputc('\n', out);
}
