// key.ini: 25 label-and-number records taken by position over the built-in defaults.
#include "input/input.h"

#include <cstdio>
#include <cstring>

#include "file_read.h"
#include "winpath.h"

const char* const kKeyIniName = "key.ini";
KeyConfig keyConfig = KeyConfigDefaults();

namespace {

constexpr int kKeyCount = 256;   // bytes of the keyboard state
constexpr int kButtonCount = 128; // buttons of DIJOYSTATE2

struct Slot {
    int* value;
    int limit; // values must be 0..limit-1; 0 = any value
};

// The file's order: right comes before left.
int BuildSlots(KeyConfig* c, Slot* slots)
{
    int n = 0;
    for (int column = 0; column < 2; ++column) {
        int* keys[] = {&c->up[column], &c->down[column], &c->right[column], &c->left[column],
                       &c->key1[column], &c->key2[column], &c->key3[column], &c->key4[column]};
        for (int* k : keys)
            slots[n++] = {k, kKeyCount};
    }
    for (int column = 0; column < 2; ++column) {
        int* pads[] = {&c->pad1[column], &c->pad2[column], &c->pad3[column], &c->pad4[column]};
        for (int* p : pads)
            slots[n++] = {p, kButtonCount};
    }
    slots[n++] = {&c->inputMode, 0};
    return n;
}

// One white-space separated word of the file. A NUL counts as white space, so
// a stray NUL cannot glue two records together or split one.
struct Word {
    bool found = false;
    long line = 0;         // line the word starts on
    bool number = false;   // starts with a decimal integer (an optional sign, digits)
    bool fits = false;     // that integer fits an int
    int value = 0;
};

bool IsSpace(int ch) { return ch == '\0' || ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// The file as a stream of words. Nothing of a word is stored but its leading
// integer, so a word of any length costs nothing.
class WordReader {
public:
    explicit WordReader(FILE* f) : f_(f) {}

    Word Next()
    {
        if (pending_.found) {
            Word w = pending_;
            pending_ = Word{};
            return w;
        }
        int ch;
        while ((ch = std::fgetc(f_)) != EOF && IsSpace(ch))
            if (ch == '\n')
                ++line_;
        Word w;
        if (ch == EOF)
            return w;
        w.found = true;
        w.line = line_;
        bool negative = false;
        if (ch == '+' || ch == '-') {
            negative = ch == '-';
            ch = std::fgetc(f_);
        }
        long long magnitude = 0;
        bool digits = false, huge = false;
        while (ch >= '0' && ch <= '9') {
            digits = true;
            magnitude = magnitude * 10 + (ch - '0');
            if (magnitude > 2147483648LL) {
                huge = true;
                magnitude = 2147483648LL;
            }
            ch = std::fgetc(f_);
        }
        // The rest of the word.
        while (ch != EOF && !IsSpace(ch))
            ch = std::fgetc(f_);
        if (ch == '\n')
            ++line_;
        const long long v = negative ? -magnitude : magnitude;
        w.number = digits;
        w.fits = digits && !huge && v >= -2147483648LL && v <= 2147483647LL;
        w.value = w.fits ? static_cast<int>(v) : 0;
        return w;
    }

    // Hands the word out again on the next call.
    void PutBack(const Word& w) { pending_ = w; }

    void SkipLine(long line)
    {
        if (pending_.found || line_ != line)
            return;
        int ch;
        while ((ch = std::fgetc(f_)) != EOF && ch != '\n') {
        }
        ++line_;
    }

private:
    FILE* f_;
    long line_ = 0;
    Word pending_;
};

} // namespace

KeyConfig KeyConfigDefaults()
{
    KeyConfig c{};
    for (int column = 0; column < 2; ++column) {
        c.up[column] = 200;
        c.down[column] = 208;
        c.left[column] = 203;
        c.right[column] = 205;
        c.key1[column] = 44;
        c.key2[column] = 45;
        c.key3[column] = 46;
        c.key4[column] = 47;
        c.pad1[column] = 1;
        c.pad2[column] = 2;
        c.pad3[column] = 3;
        c.pad4[column] = 4;
    }
    c.inputMode = 0;
    return c;
}

void KeyConfigRead(const char* fileName, KeyConfig* cfg)
{
    FILE* f = FileOpenForReading(WinPathToNative(fileName).c_str(), kSettingsFileMaxBytes);
    if (f == nullptr)
        return;
    Slot slots[25];
    const int count = BuildSlots(cfg, slots);
    // Records are a label word and a number, separated by any white space,
    // so a record split over two lines or two records on one line read as
    // the same pairs. A label followed on its own line by something else is
    // a record with a bad value: the rest of that line goes with it. A label
    // whose number is missing leaves the next line's label for the next record.
    WordReader words(f);
    for (int i = 0; i < count; ++i) {
        const Word label = words.Next();
        if (!label.found)
            break;
        const Word value = words.Next();
        if (!value.found)
            break;
        if (!value.number) {
            if (value.line == label.line)
                words.SkipLine(value.line);
            else
                words.PutBack(value);
            continue;
        }
        // An index outside the state arrays would read past them: keep the default.
        if (!value.fits || (slots[i].limit != 0 && (value.value < 0 || value.value >= slots[i].limit)))
            continue;
        *slots[i].value = value.value;
    }
    std::fclose(f);
}
