// The recording of every finished game, kept in replays/ in the player's
// folder: one file per game, replaying from power-on to that game's game over.
// The keys of each drawn frame are kept in memory as spans and written only
// when a game ends, so recording costs no frame time; a game still in play
// when the program ends is no finished game and is not kept.
//
// A game depends only on the keys from its own start (each stage reseeds the
// rules' random numbers, and a new game resets what a stage does not), so the
// file of the N-th game of a run is the run's own keys from power-on to the
// start of its first game, then the N-th game's keys from its start, moved
// back to that frame: a replay meets that game's game over as its first.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game_progress.h"
#include "input_script.h"

namespace qzplat {

extern const char* const kReplayFolder;
// The newest this many files are kept, and every one whose result is in the
// local ranking.
constexpr int kReplaysKeptNewest = 50;

// What a kept file's comment lines say of its game.
struct ReplayFacts {
    uint32_t score = 0;
    int32_t stage = 0;
    // The drawn frame of the game over, as a replay from power-on meets it.
    uint32_t frames = 0;
    time_t when = 0;
};

// The file's whole text: the comment lines, then the spans.
std::string ReplayFileText(const ReplayFacts& facts, const std::vector<ScriptSpan>& spans);
// YYYY-MM-DD_HHMMSS_SCORE_sSTAGE in local time.
std::string ReplayFileStem(const ReplayFacts& facts);
// Writes the text into folder (made if missing) under the stem's name, with
// _2, _3 ... when that is taken, through a temporary name renamed into place.
// The path written, or "" with *error set.
std::string ReplayWrite(const std::string& folder, const ReplayFacts& facts, const std::string& text,
                        std::string* error);
// Removes the kept files of folder beyond the newest `newest` whose score and
// stage are not among `results`. Only names the keeper gives are touched.
void ReplayPrune(const std::string& folder, int newest, const std::vector<std::pair<uint32_t, int32_t>>& results);
// Whether a name is one the keeper gives (the stem, an optional _N, .txt).
bool ReplayIsKeptName(const std::string& name);

// The keys a recording holds for a keyboard state read under these bindings:
// each input the game saw, as the default key that gives it (arrows, z for
// button 1 however pressed, x c v), so the file replays under the defaults.
ScriptKeySet ReplayKeysOfKeyboard(const unsigned char state[256], const GameKeyboardBindings& bindings);

// Reads a recording to watch: false with a message fit for the player when
// the file cannot be read, is damaged or holds no recording.
bool ReplayLoadForWatching(const char* path, InputScript* script, std::string* error);

class ReplayKeeper {
public:
    using ProgressReader = GameProgress (*)();
    using RankingReader = int (*)(uint32_t* scores, int32_t* stages, int most);

    ReplayKeeper(ProgressReader progress, RankingReader ranking, std::string folder = kReplayFolder)
        : progress_(progress), ranking_(ranking), folder_(std::move(folder))
    {
    }
    // Told the path of each file kept (the page passes it on).
    void OnKept(std::function<void(const std::string& path)> onKept) { onKept_ = std::move(onKept); }
    // After each drawn frame is presented: the keys the game read in it.
    void Frame(uint32_t frame, ScriptKeySet keys);
    // The clock the files are dated by (tests set their own).
    void SetClock(time_t (*now)(time_t*)) { now_ = now; }

private:
    void Keep(uint32_t overFrame, const GameProgress& progress);

    ProgressReader progress_;
    RankingReader ranking_;
    std::string folder_;
    std::function<void(const std::string&)> onKept_;
    time_t (*now_)(time_t*) = time;
    // Frames before the run's first game, then the frames of the game in play.
    std::vector<ScriptSpan> prefix_, game_;
    uint32_t firstStart_ = 0, gameStart_ = 0;
    GamePhase last_ = GamePhase::Elsewhere;
};

} // namespace qzplat
