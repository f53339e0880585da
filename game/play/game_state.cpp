// The game state record and scoring.
#include "play/game_state.h"

#include "play/sound_cue.h"

GameState gameState = {1, 3, 0, 5000, 5000, 1, 0};

void ResetAll()
{
    gameState = GameState{1, 3, 0, 5000, 5000, 1, 0};
}

void ResetForNewGame()
{
    gameState.maxShots = 1;
    gameState.lives = 3;
    gameState.score = 0;
    gameState.nextExtendScore = 5000;
    gameState.level = 1;
}

void AddScore(uint32_t points)
{
    gameState.score += points;
    if (gameState.hiScore <= gameState.score)
        gameState.hiScore = gameState.score;
    // One life per award even when it passes two thresholds: the next award
    // then finds the score already past the new threshold and grants the
    // second. Each threshold is 2.2 times the one before (5000, 11000, 24200 ...).
    if (gameState.nextExtendScore <= gameState.score) {
        SoundCue("sound\\1up.wav");
        gameState.lives += 1;
        const double next = gameState.nextExtendScore + gameState.nextExtendScore * 1.2;
        // Past the 32-bit range (a score no game reaches) the threshold stays
        // at the top instead of wrapping to a small number.
        gameState.nextExtendScore = next < 4294967295.0 ? static_cast<uint32_t>(next) : 0xFFFFFFFFu;
    }
}
