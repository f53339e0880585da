// Watching a recording (quilzold --watch FILE): the game runs as ever, its
// keyboard plays the file, and the viewer's own keys reach it only as the
// watch's controls: Escape ends the watch, F8 runs it fast (and back), P
// pauses. The watch ends a few seconds into the game-over screen once the
// file's keys are spent (or, for a recording with no game over, once its keys
// are spent and no game is in play).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d8.h"
#include "game_progress.h"
#include "input_script.h"

namespace qzplat {

// What becomes of a key of the viewer's.
struct WatchKeyAction {
    bool end = false;     // the watch ends
    int virtualKey = 0;   // the key the game gets instead (0: none)
};

class ReplayWatch {
public:
    // Game-over screen shown before the watch ends: its banner has come and gone.
    static constexpr uint32_t kGameOverFrames = 240;

    ReplayWatch(GameProgress (*progress)(), const InputScript& script, std::string name);
    // A key pressed (down) or let go in the window.
    WatchKeyAction Key(int virtualKey, bool down, bool repeat);
    // After each game frame: true once the watch is over.
    bool Frame(uint32_t frame);
    // One line on how the recording ended, for the viewer's terminal.
    std::string Summary() const;
    bool GameOverSeen() const { return overFrame_ != 0; }

private:
    GameProgress (*progress_)();
    std::string name_;
    uint32_t lastKeyFrame_ = 0;
    uint32_t overFrame_ = 0;
    GameProgress over_{};
    uint32_t lastFrame_ = 0;
    bool fast_ = false;
};

// A watch runs in a folder of its own, made in the system's temporary folder,
// holding links to the game's image/, sound/ and music/ in the current
// folder: the game then reads the default keys and settings, and whatever it
// writes (the ranking, the logs) stays out of the player's folder and goes
// with the watch. Enters it; false with *error when it cannot be made.
bool WatchFolderEnter(std::string* folder, std::string* error);
// Removes that folder with what the game left in it (links are removed, never
// followed).
void WatchFolderRemove(const std::string& folder);

// The REPLAY sign, small and grey in the top left corner of the field, as
// rectangles of the 640x480 picture to clear in turn: its shadow one pixel
// down and right (which keeps it readable on a light picture), then its
// letters. Cleared rectangles draw the same on every drawing path and leave
// no state of the game's to put back.
const std::vector<D3DRECT>& WatchMarkShadow();
const std::vector<D3DRECT>& WatchMarkLetters();
constexpr uint32_t kWatchMarkColour = 0xFFA8A8A8;
constexpr uint32_t kWatchMarkShadow = 0xFF202020;

} // namespace qzplat
