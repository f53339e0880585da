// The stage, where the game is played, and the stage-clear scene that shows
// the frozen field with its banner before the next stage (or the ending).
#pragma once

extern unsigned stageFrame;
extern int missPause;
extern int missTimer;
extern unsigned clearFrame;

void StageInit();
void StageFrame();
void StageEnd();
void StageClearInit();
void StageClearFrame();
void StageClearEnd();

// One step of the game rules with this input word, drawing nothing: effects,
// player, enemies, shots, bullets, then a lost life or a cleared stage.
void StageUpdate(int input);
// The playfield and the side panel; f drives the blinking and the life icons.
void StageDrawField(unsigned f);
// The stage-clear picture of clearFrame: the field and the banner.
void StageClearDraw();
