// File names as the game writes them ("image\title.png") turned into names this
// system opens ("image/title.png"). Shared by the game and both backends.
#pragma once

#include <cstdio>
#include <string>

// Backslashes become slashes. A picture directly in image\ is taken from the
// player's language folder instead (image/<code>/<name>) when the backend has
// set a language and that file exists; every other name maps as it is.
std::string WinPathToNative(const char* name);

// The language folder of the pictures, set once at start-up by the real
// backend ("en"); nullptr or "" keeps the designed pictures (the default, and
// what the test backend keeps).
void WinPathSetImageLanguage(const char* code);

// fopen for a game file name. Text mode and binary mode are the same here; text
// readers accept CR LF line ends themselves.
inline FILE* WinFileOpen(const char* name, const char* mode)
{
    return std::fopen(WinPathToNative(name).c_str(), mode);
}
