// The key of the key press being handled, by its position on the keyboard
// (the game reads keys by position, whatever the layout prints on them), and
// the name the player's layout gives a key. Apart from the page because the X
// headers define macros that clash with the form's names.
#pragma once

#include <string>

// The scan code of the key of the current key event; 0 when the game cannot
// read that key or there is no such event.
int LauncherEventScanCode();

// What the current keyboard layout prints on a letter, digit or punctuation
// key ("A" for the key left of S on a QWERTY keyboard, "Q" on an AZERTY one);
// empty without a display or for a key without one printable character.
std::string LauncherLayoutKeyLabel(int scanCode);
