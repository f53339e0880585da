// The game state record.
#include "play/game_state.h"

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
