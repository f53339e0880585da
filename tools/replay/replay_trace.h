// One line of the game's state after a drawn frame, for replays and their
// references: frame scene level lives score hiScore nextExtend playerX
// playerVx aliveEnemies activeBullets activeShots shipActive missPause rngState.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

std::string ReplayTraceLine(uint32_t frame);
void ReplayTracePrint(FILE* out, uint32_t frame);
