// The game over: a picture with a banner that grows and slides away; button 1
// enters the result into the ranking and shows the ranking.
#pragma once

extern unsigned gameOverFrame;

void GameOverInit();
void GameOverFrame();
void GameOverEnd();
