// The game's entry point and window: start-up and shutdown order, the message
// loop and the window procedure with the global keys.
#pragma once

#include "win32.h"

extern const char* const kWindowClassName;
extern const char* const kWindowTitle;

extern HINSTANCE instanceHandle;
extern HWND mainWindow;
extern int quitRequested;
extern int fullScreenAtStart;
extern int textureSavingMode;
// The sound-effect player; null when it could not be made (every play is skipped).
class CSound;
extern CSound* soundEffects;

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Reads disp.ini into fullScreenAtStart and textureSavingMode.
void ReadDisplaySettings();
