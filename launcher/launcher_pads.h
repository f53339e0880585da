// The game controllers as the game will number them: the first two that open,
// in SDL's order, are controllers 1 and 2. Their names for the page, plugging
// in and out while it is open, and the button pressed while it listens.
#pragma once

#include <string>

// Starts SDL's controller support; false when it cannot (the page then shows
// no controllers). Safe to call again.
bool PadsInit();
void PadsQuit();

// Takes the pending plug and unplug events; true when the list changed.
bool PadsUpdate();

// The name of controller n (0 or 1); empty when there is none.
std::string PadName(int n);

// Listening on controller n: the buttons down now are ignored until let go.
// PadsPressedButton then gives the index of a button newly pressed (the index
// the game reads, 0 = the first button), or -1.
void PadsListen(int n);
int PadsPressedButton();
void PadsStopListening();
