// Scripts of held keys, indexed by drawn frame: what the replay program and the
// real game under QUILZOLD_SCRIPT feed the keyboard, and what QUILZOLD_RECORD
// writes. One span a line, "FROM TO key...": the keys are held during drawn
// frames FROM to TO inclusive (frame 1 is the first frame the game presents).
// Keys are left right up down z x c v return space; '#' starts a comment.
// Return and Space came later than the others: their bits follow the first
// eight, so every older script reads and replays as it always did.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One bit per key, in the order of kScriptKeyNames.
constexpr int kScriptKeys = 10;
// The keys held in one frame, one bit per key.
using ScriptKeySet = uint16_t;
extern const char* const kScriptKeyNames[kScriptKeys];
// The keyboard scan code (DIK) each key stands for.
extern const unsigned char kScriptKeyCodes[kScriptKeys];

struct ScriptSpan {
    uint32_t from, to;
    ScriptKeySet keys;
};

class InputScript {
public:
    // False with a message naming the line when the text has a bad line.
    bool Parse(const std::string& text, std::string* error);
    bool Load(const char* path, std::string* error);
    // The keys held during drawn frame `frame` (several spans may overlap).
    ScriptKeySet KeysAt(uint32_t frame) const;
    // Sets the 256-byte keyboard state of a frame: 0x80 for each held key.
    void FillKeyboard(uint32_t frame, unsigned char state[256]) const;
    const std::vector<ScriptSpan>& Spans() const { return spans_; }

private:
    void IndexChanges();
    std::vector<ScriptSpan> spans_;
    // The frames at which the held keys change, with the keys from there on:
    // a long recording has thousands of spans, and a replay asks every frame.
    std::vector<std::pair<uint32_t, decltype(ScriptSpan::keys)>> changes_;
};

// The keys of a 256-byte keyboard state as script bits.
ScriptKeySet ScriptKeysOfKeyboard(const unsigned char state[256]);
// The other way: the script's keys in `state` held (0x80) or not (0) as the
// bits say; other keys are left as they are.
void KeyboardOfScriptKeys(ScriptKeySet keys, unsigned char state[256]);

// Writes the keys held in each drawn frame as spans, one line per run of equal
// frames, flushed as each span ends so a game cut short keeps what was played.
class InputRecorder {
public:
    ~InputRecorder() { Close(); }
    bool Open(const char* path);
    void Frame(uint32_t frame, ScriptKeySet keys);
    void Close();

private:
    void WriteSpan();
    FILE* file_ = nullptr;
    bool open_ = false;
    ScriptSpan span_{0, 0, 0};
};
