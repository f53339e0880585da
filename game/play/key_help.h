// The hints on the screen: words from the help picture (in the player's
// language, as image/<language>/ gives it) beside the names of the keys bound
// to them, and the pause sign. Quiet lines that no scene's rules depend on.
#pragma once

#include "d3d8.h"

// The image-pool slot of image\help01.png.
constexpr int kHelpImage = 12;
extern const char* const kHelpPicture;

// The words of the help picture, in its cells' order.
enum HelpWord {
    HelpChoose,
    HelpMove,
    HelpPause,
    HelpFullScreen,
    HelpQuit,
    HelpThrow,
    HelpPlayOn,
    HelpPlace,
    HelpScore,
    HelpStageShort, // the ranking's column
    HelpStage,
    HelpResultScore, // the game over's labels, larger
    HelpResultStage,
};

// One column of a hint line: the keys' names above the word they do.
struct KeyHelpItem {
    const char* keys;
    int word;
};

// A word's cell (128 x 16, the word centred in it) centred on centreX.
void KeyHelpDrawWord(int word, float centreX, float y, D3DCOLOR colour);
// Key names centred on centreX, 20 pixels high.
void KeyHelpDrawKeys(const char* keys, float centreX, float y, D3DCOLOR colour);
// A line of columns, keys at y and words under them, the line centred on
// centreX; each column as wide as its keys' names or its word's cell.
void KeyHelpDrawLine(const KeyHelpItem* items, int count, float centreX, float y, D3DCOLOR colour);
// The pause sign (512 x 96) centred across the screen, its top at y.
void KeyHelpDrawPauseSign(float y, D3DCOLOR colour);
