// The title: the title picture and a four-item menu (start, ranking, hit-box
// display on/off, quit) driven by up, down and button 1.
#pragma once

extern int titleFrame;
extern int menuCursor;
extern unsigned menuRepeatLatch;

void TitleInit();
void TitleFrame();
void TitleEnd();
