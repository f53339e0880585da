// Parsing and writing input scripts.
#include "input_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Index k of each name is bit k of a ScriptKeySet and its order in the lines a recorder writes;
// Parse matches the names exactly, case included.
const char* const kScriptKeyNames[kScriptKeys] = {"left", "right", "up", "down", "z",
                                                  "x",    "c",     "v",  "return", "space"};
// Arrows, then Z X C V: the default bindings of the four directions and
// buttons; then Return and Space, which also press button 1 by default.
const unsigned char kScriptKeyCodes[kScriptKeys] = {0xCB, 0xCD, 0xC8, 0xD0, 0x2C, 0x2D, 0x2E, 0x2F, 0x1C, 0x39};

namespace {

// Takes only plain decimal digits, at most nine, so the value stays below 10^9 and fits a
// uint32_t; a sign, a blank or an empty word fails.
bool ParseFrame(const std::string& word, uint32_t* out)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    return true;
}

} // namespace

// Parses the whole text or nothing: on the first bad line both spans_ and changes_ are emptied, so
// a failed parse leaves a script that holds no keys. Blank and comment-only lines are skipped but
// still counted, so the line number in the message matches the text.
bool InputScript::Parse(const std::string& text, std::string* error)
{
    spans_.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string fromWord, toWord;
        if (!(words >> fromWord))
            continue;
        ScriptSpan span{0, 0, 0};
        const auto fail = [&](const std::string& why) {
            if (error != nullptr)
                *error = "line " + std::to_string(number) + ": " + why;
            spans_.clear();
            changes_.clear();
            return false;
        };
        // A missing TO, or either word not a frame number, fails here; a line with FROM and TO but
        // no keys is kept as a span with no keys held.
        if (!(words >> toWord) || !ParseFrame(fromWord, &span.from) || !ParseFrame(toWord, &span.to))
            return fail("expected \"FROM TO key...\" with two frame numbers");
        if (span.from < 1 || span.to < span.from)
            return fail("frames must satisfy 1 <= FROM <= TO");
        for (std::string key; words >> key;) {
            int found = -1;
            for (int k = 0; k < kScriptKeys; ++k)
                if (key == kScriptKeyNames[k])
                    found = k;
            if (found < 0)
                return fail("unknown key \"" + key + "\" (keys: left right up down z x c v return space)");
            // A key named twice on a line just sets its bit again.
            span.keys |= static_cast<ScriptKeySet>(1u << found);
        }
        spans_.push_back(span);
    }
    // The index is rebuilt only after every line parsed, so KeysAt sees new spans only on success.
    IndexChanges();
    return true;
}

bool InputScript::Load(const char* path, std::string* error)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        if (error != nullptr)
            *error = std::string(path) + ": " + strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    fclose(f);
    if (!Parse(text, error)) {
        if (error != nullptr)
            *error = std::string(path) + ": " + *error;
        return false;
    }
    return true;
}

// Finds the last change at or before frame by binary search; before the first change, or with
// none, no keys are held. Example: changes (5, z) and (11, none) give 0 for frame 4, z for frames
// 5 to 10, and 0 from 11 on.
ScriptKeySet InputScript::KeysAt(uint32_t frame) const
{
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), frame,
                                        [](uint32_t f, const auto& change) { return f < change.first; });
    return after == changes_.begin() ? 0 : std::prev(after)->second;
}

// Sweeps the span ends in frame order, counting for each key how many spans hold it, so
// overlapping spans add rather than replace. Example: spans 1-10 z and 5-20 x give changes (1, z),
// (5, z x), (11, x), (21, none).
void InputScript::IndexChanges()
{
    using Keys = decltype(ScriptSpan::keys);
    // Each key's count of spans holding it, swept over the spans' ends.
    std::vector<std::pair<uint64_t, std::pair<bool, Keys>>> ends;
    for (const ScriptSpan& s : spans_) {
        ends.push_back({s.from, {true, s.keys}});
        // The end is TO plus one in 64 bits, so a span ending at UINT32_MAX does not wrap to frame
        // 0.
        ends.push_back({uint64_t{s.to} + 1, {false, s.keys}});
    }
    // Only the frame orders the ends; every start and end at one frame is applied before the keys
    // are read, so their order among themselves does not matter.
    std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int held[sizeof(Keys) * 8] = {};
    changes_.clear();
    for (size_t i = 0; i < ends.size();) {
        const uint64_t frame = ends[i].first;
        for (; i < ends.size() && ends[i].first == frame; ++i)
            for (size_t k = 0; k < sizeof(Keys) * 8; ++k)
                if ((ends[i].second.second >> k) & 1)
                    held[k] += ends[i].second.first ? 1 : -1;
        Keys keys = 0;
        for (size_t k = 0; k < sizeof(Keys) * 8; ++k)
            if (held[k] > 0)
                keys = static_cast<Keys>(keys | (1u << k));
        // A frame past UINT32_MAX, the end of a span reaching the last frame, gets no entry;
        // neither does a frame whose keys equal the previous entry's, so each entry differs from
        // the one before.
        if (frame <= UINT32_MAX && (changes_.empty() || changes_.back().second != keys))
            changes_.push_back({static_cast<uint32_t>(frame), keys});
    }
}

void InputScript::FillKeyboard(uint32_t frame, unsigned char state[256]) const
{
    KeyboardOfScriptKeys(KeysAt(frame), state);
}

// Bits at kScriptKeys and above are ignored.
void KeyboardOfScriptKeys(ScriptKeySet keys, unsigned char state[256])
{
    for (int k = 0; k < kScriptKeys; ++k)
        state[kScriptKeyCodes[k]] = (keys >> k) & 1 ? 0x80 : 0;
}

// Only the 0x80 bit of each entry counts as held.
ScriptKeySet ScriptKeysOfKeyboard(const unsigned char state[256])
{
    ScriptKeySet keys = 0;
    for (int k = 0; k < kScriptKeys; ++k)
        if (state[kScriptKeyCodes[k]] & 0x80)
            keys |= static_cast<ScriptKeySet>(1u << k);
    return keys;
}

// A file already open is finished first, its open span written; the header line is a '#' comment,
// which Parse skips.
bool InputRecorder::Open(const char* path)
{
    Close();
    file_ = fopen(path, "w");
    if (file_ == nullptr)
        return false;
    fprintf(file_, "# keys held per drawn frame: FROM TO key...\n");
    fflush(file_);
    return true;
}

// Extends the open span only when the keys match and the frame directly follows it; a gap, a
// repeated frame or a key change ends the span and starts one at this frame. Example: frames 3, 4,
// 5 with z then 6 with x write span 3-5 z when frame 6 comes.
void InputRecorder::Frame(uint32_t frame, ScriptKeySet keys)
{
    if (file_ == nullptr)
        return;
    if (open_ && keys == span_.keys && frame == span_.to + 1) {
        span_.to = frame;
        return;
    }
    WriteSpan();
    span_ = ScriptSpan{frame, frame, keys};
    open_ = true;
}

// Key names go in bit order, so Parse reads the line back to the same set.
void InputRecorder::WriteSpan()
{
    // Frames with no key held need no line.
    if (!open_ || span_.keys == 0)
        return;
    fprintf(file_, "%u %u", span_.from, span_.to);
    for (int k = 0; k < kScriptKeys; ++k)
        if ((span_.keys >> k) & 1)
            fprintf(file_, " %s", kScriptKeyNames[k]);
    fprintf(file_, "\n");
    fflush(file_);
}

// open_ is cleared so the first frame after a later Open starts a fresh span instead of extending
// this one.
void InputRecorder::Close()
{
    if (file_ == nullptr)
        return;
    WriteSpan();
    open_ = false;
    fclose(file_);
    file_ = nullptr;
}
