// The golden frames: drawn frames of the scripted game (golden_script.txt)
// that together show every scene and moment, kept as PNG files in frames/.
// The fake-backend test and the real game's CPU drawing path are both held
// against them. Frame numbers count drawn frames from 1, as input scripts do.
#pragma once

#include <cstdint>

struct GoldenFrame {
    const char* name;  // frames/<name>.png
    uint32_t frame;    // drawn frame of its run
    int scene;         // the scene that drew it (SceneId)
    bool endingRun;    // drawn by the run that jumps to the ending (fake backend only)
    const char* shows; // what a reviewer should see
};

// Scene ids as the game numbers them (kept literal so the real-game checker
// needs no game header).
enum GoldenScene { kLogo = 2, kTitle = 3, kStage = 4, kClear = 5, kGameOver = 6, kRanking = 8, kEnding = 9 };

inline constexpr GoldenFrame kGoldenFrames[] = {
    {"logo_fade_in", 17, kLogo, false, "logo under black of alpha 127 (frame 16 of the fade-in)"},
    {"logo_fade_out", 227, kLogo, false, "logo under black of alpha 136 (frame 17 of the fade-out)"},
    {"title_item0", 246, kTitle, false, "bar on the start item (y 306-316), hit box OFF; the key line under the menu (y 392-426)"},
    {"title_item1", 252, kTitle, false, "bar on the ranking item (y 326-336)"},
    {"title_item2_on", 260, kTitle, false, "bar on the hit-box item (y 346-356), its row ON"},
    {"title_item3", 264, kTitle, false, "bar on the quit item (y 366-376), drawn from row 5"},
    {"stage_player_hit", 7518, kStage, false, "stage 2, 25 frames after the player was hit: its large additive burst"},
    {"stage_ship", 4630, kStage, false, "bonus ship mid-top, bullets, a hit's flash and debris, 20 rising, player shown"},
    {"stage_respawn", 7686, kStage, false, "stage 2, invincible player in an off frame of its blink, 2 lives"},
    {"stage_ship_right", 10392, kStage, false, "stage 2, the bonus ship flying right (mirrored), a hit's flash, 50 rising"},
    {"clear_grow", 5516, kClear, false, "stage-clear banner at x 9, x scale 12/30; the last score text has just faded"},
    {"clear_hold", 5566, kClear, false, "stage-clear banner at x 9, full size"},
    {"clear_shrink", 5609, kClear, false, "stage-clear banner at x 521-512*15/30 = 265, x scale 15/30"},
    {"gameover_grow", 13134, kGameOver, false, "game-over banner at x 64, x scale 15/30; the score and stage under it (y 300-324)"},
    {"gameover_hold", 13324, kGameOver, false, "game-over banner at x 64, full size, five frames before it leaves"},
    {"gameover_leave", 13344, kGameOver, false, "game-over banner at x 576-512*15/30 = 320, x scale 15/30"},
    {"ranking_place", 13409, kRanking, false, "ranking, place 17 (1900, stage 3) highlighted; the headings under the columns (y 426)"},
    {"stage_hitbox", 13494, kStage, false, "a new game with the hit box on: half-transparent player, blue centre; the first stage's key hint (y 334-368)"},
    {"ending", 5640, kEnding, true, "the ending picture"},
    {"stage16", 5660, kStage, true, "stage 16 after the ending: score 880, five lives in two rows, stage 016"},
};

// The ending run follows the golden script up to the first stage-clear frame,
// makes that stage the fifteenth and gives the player five lives (the second
// row of life icons shows only from four lives on), and from then on presses
// only button 1, at kEndingRunLeave, to leave the ending. A frame before, it leaves a score
// text and a burst in the effect tables, as a game over straight after a hit
// does: the stage that follows must start without them.
inline constexpr uint32_t kEndingRunPoke = 5505;
inline constexpr uint32_t kEndingRunLeftovers = 5649;
inline constexpr uint32_t kEndingRunLeave = 5650;
// The main run ends after this frame.
inline constexpr uint32_t kMainRunLast = 13520;
