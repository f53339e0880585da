// options.ini: the player's own settings around the game (window size,
// scaling, volumes, the hit box shown), kept beside disp.ini so that disp.ini stays exactly the
// two lines the game was designed to read. The launcher writes it; the SDL
// backend reads it when the game starts. Plain stdio, no platform calls.
#pragma once

// The file name, in the working directory.
extern const char* const kOptionsIniName;

struct Options {
    int windowScale = 1;     // 1, 2 or 3 times 640x480; 0 fits the window to the screen
    int smooth = 0;          // 0 sharp (nearest), 1 smooth (linear) scaling
    int musicVolume = 100;   // 0 (silent) to 100 (as mixed)
    int effectsVolume = 100; // 0 (silent) to 100 (as mixed)
    int hitBox = 0;          // 1: the hero's hit box shown (the game's own choice)
};

// Parses the text of an options file. It is taken only when it is whole:
// each of WINDOWSCALE, SMOOTH, MUSICVOLUME and SEVOLUME exactly once as
// "<key> <decimal>" (blanks or tabs between, LF or CR LF line ends, blank
// lines allowed), HITBOX at most once (files from before it have none), every
// value in its range, nothing else. Anything else is a damaged file: *out
// becomes the defaults and the result is false.
bool OptionsParse(const char* text, unsigned long length, Options* out);

// Reads the file at path with OptionsParse. A missing, unreadable, oversized
// or damaged file gives the defaults (result false); nothing is reported.
bool OptionsRead(const char* path, Options* out);

// Writes the settings (values clamped into range), replacing the file. HITBOX
// is written only when on, so that a file of a player who never showed the
// hit box stays as earlier versions wrote and read it.
// Returns 0 on success, 1 when the file could not be written.
int OptionsWrite(const char* path, const Options& options);

// The settings of this run: options.ini of the working directory, read on the
// first call and kept. Both the window and the mixer ask for them at start-up.
const Options& OptionsForThisRun();
