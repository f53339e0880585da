// The game's one random generator. Its sequence is part of the rules: enemies
// and particle shapes draw from it in a fixed order, and every stage reseeds it
// with the stage number, so the same input replays the same game.
#pragma once

#include <cstdint>

extern uint32_t randomState;

// The next value, 0..32767.
int Random();
void SeedRandom(uint32_t seed);
