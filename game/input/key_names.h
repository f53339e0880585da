// Short names of the keys bound to the game's inputs, for the hints on the
// screen: what the bindings in force (key.ini or the defaults) make act.
#pragma once

#include <cstddef>

// A keyboard scan code's name ("Z", "Enter", "Left", "F4"); codes without
// one of their own read as "Key" and the number.
void KeyName(int code, char* out, size_t size);
// The keys of button 1 ("Z/Enter/Space"), of the directions up and down
// ("Up/Down") and left and right ("Left/Right"), as input set 0 reads them:
// the keyboard's in modes 0 and 1, the first controller's otherwise.
void KeyNamesButton1(char* out, size_t size);
void KeyNamesUpDown(char* out, size_t size);
void KeyNamesLeftRight(char* out, size_t size);
