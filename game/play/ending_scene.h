// The ending after stage 15: a picture with its music; button 1 goes on to the
// next stage with the lives and score the player has.
#pragma once

extern int endingFrame;

void EndingInit();
void EndingFrame();
void EndingEnd();
