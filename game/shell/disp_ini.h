// disp.ini: the two display settings the launcher writes and the game reads once.
// Plain stdio and no platform calls, so the launcher links the same code.
#pragma once

// The file name both programs use, in the working directory.
extern const char* const kDispIniName;

// Reads two "<token> <integer>" records by position: the first integer into
// *fullScreen, the second into *textureSaving. The token (the key) is ignored;
// it is read into a 512-byte buffer and any excess is skipped, so a token of
// any length cannot overrun it. A missing file reads nothing; a record that does
// not parse leaves its variable unchanged.
// Returns the number of values read (0, 1 or 2).
int DispIniRead(const char* path, int* fullScreen, int* textureSaving);

// Writes "FULLSCREEN\t<0|1>\nTEXMODE\t<0|1>\n". Returns 0 on success, 1 when the
// file could not be written (the caller decides whether that matters).
int DispIniWrite(const char* path, bool fullScreen, bool textureSaving);
