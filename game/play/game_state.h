// The record that outlives a stage: lives, score, high score, next extra life,
// stage number, shots allowed and the hit-box display flag; and the one
// scoring operation.
#pragma once

#include <cstdint>

struct GameState {
    int maxShots;
    int lives;
    uint32_t score;
    uint32_t hiScore;
    uint32_t nextExtendScore;
    int level;
    int showHitBox;
};

extern GameState gameState;

// Every field to its value at program start.
void ResetAll();
// A fresh game: the high score and the hit-box flag stay.
void ResetForNewGame();
// Adds points, keeps the high score and grants at most one extra life per call.
void AddScore(uint32_t points);
