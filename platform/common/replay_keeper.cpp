// Keeping each finished game's recording (see replay_keeper.h): its text, its
// name, writing it whole, pruning the folder, and reading one back to watch.
#include "replay_keeper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace qzplat {

// The folder name is relative, so the keeper's default folder lies under the process's current
// folder.
const char* const kReplayFolder = "replays";

namespace {

// The version the window's title names.
const char* const kGameVersion = "1.0";
// A recording of the longest game is a few hundred kilobytes.
constexpr long kMostWatchedBytes = 16L << 20;

// Adds one frame's keys to a span list by growing the last span when it holds the same keys and
// ends on the frame before; a frame with no keys adds nothing, so it splits spans. Example: keys A
// at frames 10, 11 and 12 give one span 10–12, while A at 10 and B at 11 give two spans.
void AddSpan(std::vector<ScriptSpan>* spans, uint32_t frame, ScriptKeySet keys)
{
    if (keys == 0)
        return;
    if (!spans->empty() && spans->back().keys == keys && spans->back().to + 1 == frame) {
        spans->back().to = frame;
        return;
    }
    spans->push_back(ScriptSpan{frame, frame, keys});
}

// The parts of a kept file's name: its date and time as written, its result
// and the number that tells apart files of one second (1 for none).
struct KeptName {
    // The first 17 characters, YYYY-MM-DD_HHMMSS: fixed-width digits, so comparing them as text
    // orders files by time.
    std::string stamp;
    uint32_t score = 0;
    int32_t stage = 0;
    // Stays 1 for a name with no _N, so that file sorts as older than the _2, _3 files of the same
    // second.
    unsigned number = 1;
};

// True only when all count characters from `from` exist and are ASCII digits; a range past the end
// is false and is never read.
bool Digits(const std::string& s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Reads a run of 1 to 10 digits at *at.
bool Number(const std::string& s, size_t* at, uint64_t* out)
{
    size_t end = *at;
    // The scan stops at the eleventh digit so an overlong run fails the length test below and
    // never reaches stoull; ten digits always fit in uint64_t.
    while (end < s.size() && end - *at < 11 && s[end] >= '0' && s[end] <= '9')
        ++end;
    if (end == *at || end - *at > 10)
        return false;
    *out = std::stoull(s.substr(*at, end - *at));
    *at = end;
    return true;
}

// Accepts only the shape ReplayWrite gives: stamp, '_', score, '_s', stage, an optional '_N' with
// N from 2 to 1000000, then '.txt' as the very end. Example: YYYY-MM-DD_HHMMSS_1200_s3_2.txt gives
// score 1200, stage 3, number 2.
bool ParseKeptName(const std::string& name, KeptName* out)
{
    // YYYY-MM-DD_HHMMSS_
    if (!Digits(name, 0, 4) || name.size() < 18 || name[4] != '-' || !Digits(name, 5, 2) || name[7] != '-' ||
        !Digits(name, 8, 2) || name[10] != '_' || !Digits(name, 11, 6) || name[17] != '_')
        return false;
    // Built apart from *out, so a rejected name leaves the caller's value as it was.
    KeptName k;
    k.stamp = name.substr(0, 17);
    size_t at = 18;
    uint64_t score = 0, stage = 0, number = 1;
    // The score must fit uint32_t and be followed at once by '_s'; a name that ends after the
    // score compares unequal and fails.
    if (!Number(name, &at, &score) || score > UINT32_MAX || name.compare(at, 2, "_s") != 0)
        return false;
    at += 2;
    // Only digits are read, so a parsed stage is never negative.
    if (!Number(name, &at, &stage) || stage > INT32_MAX)
        return false;
    if (at < name.size() && name[at] == '_') {
        ++at;
        // _0 and _1 are rejected, since ReplayWrite numbers extra files from _2.
        if (!Number(name, &at, &number) || number < 2 || number > 1000000)
            return false;
    }
    // The name must end right after '.txt', so a leftover 'x.txt.tmp' is neither kept nor pruned.
    if (name.compare(at, std::string::npos, ".txt") != 0)
        return false;
    k.score = static_cast<uint32_t>(score);
    k.stage = static_cast<int32_t>(stage);
    k.number = static_cast<unsigned>(number);
    *out = k;
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat counts a link, even a broken one, as taken, so ReplayWrite moves on to the next name
    // instead of using it.
    return lstat(path.c_str(), &st) == 0;
}

// One line in the game's error log (appended as the game appends) and on stderr.
void ReportFailure(const std::string& what)
{
    fprintf(stderr, "quilzold: %s\n", what.c_str());
    // The log sits in the current folder; when it cannot be opened, only stderr gets the line.
    if (FILE* log = fopen("error.log", "a")) {
        fprintf(log, "%s\n", what.c_str());
        fclose(log);
    }
}

} // namespace

std::string ReplayFileStem(const ReplayFacts& facts)
{
    struct tm local;
    const time_t when = facts.when;
    localtime_r(&when, &local);
    char stamp[32];
    // The stamp is 17 characters plus the terminator, well inside the buffer. Example: score 1200
    // at stage 3 gives the stem stamp_1200_s3.
    strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    return std::string(stamp) + "_" + std::to_string(facts.score) + "_s" + std::to_string(facts.stage);
}

std::string ReplayFileText(const ReplayFacts& facts, const std::vector<ScriptSpan>& spans)
{
    struct tm local;
    const time_t when = facts.when;
    localtime_r(&when, &local);
    char date[40], offset[8];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    strftime(offset, sizeof offset, "%z", &local);
    // Only the five-character ±hhmm form gets its colon; any other result of %z is written as it
    // came.
    std::string zone = offset;
    // ISO 8601 writes the offset with a colon: +0100 is +01:00.
    if (zone.size() == 5)
        zone.insert(3, ":");
    std::string text = "# quilzold replay\n";
    text += std::string("# version ") + kGameVersion + "\n";
    text += "# date " + std::string(date) + zone + "\n";
    text += "# score " + std::to_string(facts.score) + "\n";
    text += "# stage " + std::to_string(facts.stage) + "\n";
    text += "# frames " + std::to_string(facts.frames) + "\n";
    for (const ScriptSpan& s : spans) {
        // A span with no keys would replay nothing, so it gets no line. Example: span 10–12 with
        // bits 0 and 4 becomes "10 12" followed by the names of keys 0 and 4.
        if (s.keys == 0)
            continue;
        text += std::to_string(s.from) + " " + std::to_string(s.to);
        for (int k = 0; k < kScriptKeys; ++k)
            if ((s.keys >> k) & 1)
                text += std::string(" ") + kScriptKeyNames[k];
        text += "\n";
    }
    return text;
}

std::string ReplayWrite(const std::string& folder, const ReplayFacts& facts, const std::string& text,
                        std::string* error)
{
    // EEXIST also comes back when a plain file holds the name, so the stat below checks that a
    // folder really stands there.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = "cannot make " + folder + ": " + strerror(errno);
        return "";
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "cannot make " + folder + ": something else is in its place";
        return "";
    }
    const std::string stem = folder + "/" + ReplayFileStem(facts);
    std::string path = stem + ".txt";
    // Tries stem.txt, then stem_2.txt, stem_3.txt and on, up to stem_1000.txt; if that one is also
    // taken, the write fails.
    for (int n = 2; Exists(path); ++n) {
        if (n > 1000) {
            *error = "too many files named " + stem + "_N.txt";
            return "";
        }
        path = stem + "_" + std::to_string(n) + ".txt";
    }
    // A reader (the settings window, the page) never sees half a file.
    const std::string temporary = path + ".tmp";
    // A name ending in .tmp fails ParseKeptName, so a leftover temporary is never taken for a kept
    // file.
    FILE* f = fopen(temporary.c_str(), "w");
    if (f == nullptr) {
        *error = "cannot write " + temporary + ": " + strerror(errno);
        return "";
    }
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    // errno is saved before fclose can change it: a short write reports the write's error,
    // otherwise the close's.
    const int writeErrno = errno;
    if (fclose(f) != 0 || !written) {
        *error = "cannot write " + temporary + ": " + strerror(written ? errno : writeErrno);
        unlink(temporary.c_str());
        return "";
    }
    // The text appears under its final name only by this rename; on any failure the temporary is
    // unlinked so that no .tmp is left behind.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temporary + ": " + strerror(errno);
        unlink(temporary.c_str());
        return "";
    }
    return path;
}

bool ReplayIsKeptName(const std::string& name)
{
    KeptName k;
    return ParseKeptName(name, &k);
}

void ReplayPrune(const std::string& folder, int newest, const std::vector<std::pair<uint32_t, int32_t>>& results)
{
    // An unreadable or missing folder prunes nothing; the failure is not reported.
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::pair<KeptName, std::string>> kept;
    for (dirent* e; (e = readdir(dir)) != nullptr;) {
        KeptName k;
        if (ParseKeptName(e->d_name, &k))
            kept.push_back({k, e->d_name});
    }
    closedir(dir);
    // Newest first: by the time in the name, then by its number.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.first.stamp != b.first.stamp)
            return a.first.stamp > b.first.stamp;
        return a.first.number > b.first.number;
    });
    // A set for lookup; duplicate results collapse into one.
    const std::set<std::pair<uint32_t, int32_t>> ranked(results.begin(), results.end());
    // The first `newest` entries stay whatever their result; a negative count acts as 0. Failures
    // to unlink are ignored.
    for (size_t i = static_cast<size_t>(std::max(newest, 0)); i < kept.size(); ++i) {
        const KeptName& k = kept[i].first;
        if (ranked.count({k.score, k.stage}) == 0)
            unlink((folder + "/" + kept[i].second).c_str());
    }
}

ScriptKeySet ReplayKeysOfKeyboard(const unsigned char state[256], const GameKeyboardBindings& b)
{
    // With no keyboard read in this frame, the recording holds no keys for it.
    if (!b.keyboardRead)
        return 0;
    const auto held = [&](unsigned char code) { return (state[code] & 0x80) != 0; };
    // The script's bits: left right up down z x c v.
    const int bitOf[8] = {2, 3, 0, 1, 4, 5, 6, 7}; // up down left right, buttons 1-4
    ScriptKeySet keys = 0;
    for (int i = 0; i < 8; ++i)
        if (held(b.codes[i]))
            keys |= static_cast<ScriptKeySet>(1u << bitOf[i]);
    // These extra presses of button 1 are recorded as bit 4, the same as z, so the file replays
    // under the default keys.
    if ((b.returnPressesButton1 && held(0x1C)) || (b.spacePressesButton1 && held(0x39)))
        keys |= 1u << 4;
    return keys;
}

bool ReplayLoadForWatching(const char* path, InputScript* script, std::string* error)
{
    const std::string name = path;
    struct stat st;
    if (stat(path, &st) != 0) {
        *error = name + ": " + strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = name + ": not a recording (not a regular file)";
        return false;
    }
    if (st.st_size > kMostWatchedBytes) {
        *error = name + ": not a recording (larger than any game's)";
        return false;
    }
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        *error = name + ": " + strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    // The cap is checked before each append, so a file that grew after the stat is read to at most
    // one 64 KiB buffer past it.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= static_cast<size_t>(kMostWatchedBytes);)
        text.append(buffer, n);
    const bool readFailed = ferror(f) != 0;
    fclose(f);
    if (readFailed) {
        *error = name + ": cannot be read";
        return false;
    }
    // A NUL byte marks binary data, which no text recording holds.
    if (text.find('\0') != std::string::npos) {
        *error = name + ": not a recording (it holds binary data)";
        return false;
    }
    std::string why;
    if (!script->Parse(text, &why)) {
        *error = name + ": damaged or not a recording: " + why;
        return false;
    }
    if (script->Spans().empty()) {
        *error = name + ": not a recording (it holds no keys)";
        return false;
    }
    return true;
}

// Keys go to prefix_ until the first game starts, then to game_ only from each game's start to its
// game over; frames between games are dropped.
void ReplayKeeper::Frame(uint32_t frame, ScriptKeySet keys)
{
    const GameProgress progress = progress_();
    // A game starts where a stage follows the title; the clear banner, the
    // next stage and the ending are all part of it.
    if (progress.phase == GamePhase::InPlay && last_ != GamePhase::InPlay) {
        gameStart_ = frame;
        game_.clear();
        if (firstStart_ == 0)
            firstStart_ = frame;
    }
    if (firstStart_ == 0)
        AddSpan(&prefix_, frame, keys);
    else if (gameStart_ != 0)
        AddSpan(&game_, frame, keys);
    // Only the step into Over keeps a game, so later frames of the same game-over screen keep
    // nothing more.
    if (progress.phase == GamePhase::Over && last_ != GamePhase::Over && gameStart_ != 0) {
        Keep(frame, progress);
        gameStart_ = 0;
        game_.clear();
    }
    // The phase is remembered so the next frame can tell a step into a phase from a stay in it.
    last_ = progress.phase;
}

void ReplayKeeper::Keep(uint32_t overFrame, const GameProgress& progress)
{
    // The game's frames move back to where the run's first game began.
    const uint32_t shift = gameStart_ - firstStart_;
    std::vector<ScriptSpan> spans = prefix_;
    for (ScriptSpan s : game_) {
        s.from -= shift;
        s.to -= shift;
        spans.push_back(s);
    }
    ReplayFacts facts;
    facts.score = progress.score;
    facts.stage = progress.stage;
    facts.frames = overFrame - shift;
    facts.when = now_(nullptr);
    std::string error;
    const std::string path = ReplayWrite(folder_, facts, ReplayFileText(facts, spans), &error);
    if (path.empty()) {
        ReportFailure("the game's replay was not kept: " + error);
        return;
    }
    std::vector<std::pair<uint32_t, int32_t>> results;
    // Without a ranking reader, results stay empty and only the newest files survive the pruning;
    // with one, at most 32 results are asked for.
    if (ranking_ != nullptr) {
        uint32_t scores[32];
        int32_t stages[32];
        const int n = ranking_(scores, stages, 32);
        for (int i = 0; i < n; ++i)
            results.push_back({scores[i], stages[i]});
    }
    // Pruning runs after the write, so the newest file, just written, is always among those kept.
    ReplayPrune(folder_, kReplaysKeptNewest, results);
    // Told only after a successful write; a failed write has already returned.
    if (onKept_)
        onKept_(path);
}

} // namespace qzplat
