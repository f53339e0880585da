// key.ini: 25 "label value" lines taken by position over the built-in defaults.
#include "input/input.h"

#include <cstdio>
#include <cstring>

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

// Reads the next line that is not blank into line (cut to its size, the rest
// of a long line skipped); false at the end of the file.
bool NextLine(FILE* f, char* line, int size)
{
    while (std::fgets(line, size, f) != nullptr) {
        if (std::strchr(line, '\n') == nullptr) {
            int ch;
            while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
            }
        }
        char word[2];
        if (std::sscanf(line, "%1s", word) == 1)
            return true;
    }
    return false;
}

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
    FILE* f = WinFileOpen(fileName, "rt");
    if (f == nullptr)
        return;
    Slot slots[25];
    const int count = BuildSlots(cfg, slots);
    char line[512];
    for (int i = 0; i < count && NextLine(f, line, sizeof line); ++i) {
        char label[512];
        int value;
        if (std::sscanf(line, "%511s %d", label, &value) != 2)
            continue;
        // An index outside the state arrays would read past them: keep the default.
        if (slots[i].limit != 0 && (value < 0 || value >= slots[i].limit))
            continue;
        *slots[i].value = value;
    }
    std::fclose(f);
}
