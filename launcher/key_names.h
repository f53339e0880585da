// The keyboard's keys as the game's key.ini numbers them (the scan codes of
// the game's keyboard state), with the names a player reads on the page and
// the X key codes that the page's key presses arrive with.
#pragma once

#include <string>

#include "ui_language.h"

// The key's name on a US keyboard ("Z", "Left arrow", "Keypad 7"); in
// Japanese the keys with words in their names ("←", "スペース"). Empty for a
// number that is no key of a full keyboard.
std::string KeyName(int scanCode, UiLanguage language);

// The scan code of the key with this X key code, as an X server with the
// usual (evdev) key codes sends it; 0 for a key the game cannot read.
int KeyScanCodeFromX(int xKeyCode);
// The other way; 0 for a scan code with no key.
int KeyXCodeFromScanCode(int scanCode);

// Whether the key's name is one character (letters, digits, punctuation):
// those keys are named after what the player's layout puts on them.
bool KeyNamedByLayout(int scanCode);
