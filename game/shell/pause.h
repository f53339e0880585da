// The player's pause. P or Pause in the stage, or the window losing its focus
// or being minimised there, holds the game between two of its frames: no scene
// code runs, the music stops where it is, and the frozen field is shown dimmed
// with the PAUSE sign. P, or a press and release of button 1, goes on. Escape
// in the stage pauses too, and Escape while paused quits.
//
// A pause takes no game frame: the pictures shown meanwhile are presented as
// pause pictures, which scripted and recorded input do not count, and the
// next frame is paced from the moment play goes on as if the pause had never
// been, so a game with pauses replays as one without.
#pragma once

#include <cstdint>

#include "win32.h"

extern bool gamePaused;

// Play running, the window present: as a fresh start has it.
void PauseReset();
// WM_KEYDOWN: true for the pause keys (P, Pause), which toggle the pause where
// play can pause and have no other meaning, and for Escape where play can
// pause and is not paused: it pauses there. False for Escape while paused or
// where play cannot pause, so that it quits. Repeats of a held key are ignored.
bool PauseHandleKey(WPARAM key, LPARAM lParam);
// WM_ACTIVATE: a window that loses its focus or is minimised pauses play.
void PauseWindowActivate(WPARAM wParam);
// WM_PAINT: the paused picture is shown again.
void PauseRepaint();
// Called by the frame tick after a new scene's init: pauses when the window
// is away, watches button 1 while paused and shows the paused picture when
// due. True while paused: the tick then draws no game frame.
bool PauseTick(uint32_t now);
// Whether the current scene is one where play can pause (the stage and its
// clear banner, once running).
bool PauseAllowed();
