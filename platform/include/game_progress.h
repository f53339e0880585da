// An addition to the designed interfaces, asked by the platform of the game:
// where play stands after each drawn frame, so that the platform can keep the
// recording of every finished game. The game answers from its own records and
// learns nothing of why it is asked, as a replay reads them from outside.
#pragma once

#include <cstdint>

enum class GamePhase {
    Elsewhere, // the logo, the title, the ranking: no game in play
    InPlay,    // a stage, its clear banner, the ending
    Over,      // the game-over screen of the game just ended
};

struct GameProgress {
    GamePhase phase;
    uint32_t score;
    int32_t stage; // as the ranking stores it
};

// The scene that drew the frame just presented, with the game's score and stage.
GameProgress GameProgressNow();
// The keyboard's bindings in force (key.ini over the defaults): the scan
// codes of up, down, left, right and buttons 1 to 4; whether Return and
// Space press button 1 too; and whether the game reads the keyboard at all
// (its input mode). A recording holds the default keys, so the keys a player
// bound elsewhere are written as the defaults they stand for.
struct GameKeyboardBindings {
    unsigned char codes[8];
    bool returnPressesButton1;
    bool spacePressesButton1;
    bool keyboardRead;
};
GameKeyboardBindings GameKeyboardBindingsNow();
// The local ranking's results, best first: up to `most` scores and stages;
// returns how many were written.
int GameRankingResults(uint32_t* scores, int32_t* stages, int most);
