// An addition to the designed interfaces, for the player's pause. Scripted and
// recorded keyboards and frame pictures count the frames the game presents;
// the picture of a paused game is presented too, but it is no game frame, and
// a recording with pauses in it must replay as one without.
#pragma once

// The next Present shows the paused picture: it is shown like any frame but
// not counted as one of the game's frames.
void PresentNextAsPausePicture();
