// key.ini as a whole file, for the settings window: which of its 25 values the
// game's own reader takes, and writing a complete file the reader takes in
// full. The reading itself stays KeyConfigRead's alone.
#pragma once

#include <string>

#include "input/input.h"

// How a key.ini reads: the bindings the game would use (the defaults where a
// value is missing or unusable), and how many of the 25 values it took.
struct KeyIniReport {
    bool exists = false;  // the file could be opened
    int taken = 0;        // values the reader took from it, 0-25
    int firstMissing = 0; // 1-25: the first value it did not take; 0 when none
    KeyConfig config{};
};

// Reads fileName the way the game does, over the defaults.
KeyIniReport KeyIniInspect(const char* fileName);

// The text of a complete file for cfg: 25 lines of label, a tab and the
// number, in the order the reader takes them.
std::string KeyIniText(const KeyConfig& cfg);

// Replaces fileName with KeyIniText(cfg): written beside it under another
// name, flushed, then renamed over it, so a crash or a full disk leaves the
// old file or the new one, never half of one. Returns 0 on success, 1 when
// nothing was replaced.
int KeyIniWrite(const char* fileName, const KeyConfig& cfg);
