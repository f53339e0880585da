// Names of scan codes and of the keys bound to the inputs (see key_names.h).
#include "input/key_names.h"

#include <cstdio>
#include <cstring>

#include "input/input.h"

namespace {

struct NamedKey {
    int code;
    const char* name;
};

// Scan codes of the letters by keyboard row, then the keys with longer names.
const char kLetterRow1[] = "QWERTYUIOP"; // 0x10-0x19
// A letter's position in its string is its offset from the row's first code; for example, 'D' is
// 0x1E + 2 = 0x20.
const char kLetterRow2[] = "ASDFGHJKL";  // 0x1E-0x26
const char kLetterRow3[] = "ZXCVBNM";    // 0x2C-0x32
// Searched before the letter rows. Shift, Enter, Ctrl and Alt each appear under two codes, which
// give the same name.
const NamedKey kNamedKeys[] = {
    {0x01, "Esc"},    {0x0E, "BackSpace"}, {0x0F, "Tab"},   {0x1C, "Enter"},   {0x1D, "Ctrl"},
    {0x2A, "Shift"},  {0x36, "Shift"},     {0x38, "Alt"},   {0x39, "Space"},   {0x3A, "CapsLock"},
    {0x9C, "Enter"},  {0x9D, "Ctrl"},      {0xB8, "Alt"},   {0xC7, "Home"},    {0xC8, "Up"},
    {0xC9, "PageUp"}, {0xCB, "Left"},      {0xCD, "Right"}, {0xCF, "End"},     {0xD0, "Down"},
    {0xD1, "PageDown"}, {0xD2, "Insert"},  {0xD3, "Delete"},
};

// Whether the keyboard is what input set 0 reads.
bool KeyboardIsInputZero()
{
    // Other modes put the first controller on input set 0.
    return keyConfig.inputMode == 0 || keyConfig.inputMode == 1;
}

void Join(char* out, size_t size, const char* a, const char* b)
{
    // snprintf cuts the joined text to size.
    snprintf(out, size, "%s/%s", a, b);
}

} // namespace

void KeyName(int code, char* out, size_t size)
{
    if (size == 0)
        return;
    // Only the low byte counts; for example, 0x1C8 names as 0xC8, "Up".
    code &= 0xFF;
    for (const NamedKey& k : kNamedKeys)
        if (k.code == code) {
            snprintf(out, size, "%s", k.name);
            return;
        }
    const struct {
        int first;
        const char* letters;
    } rows[] = {{0x10, kLetterRow1}, {0x1E, kLetterRow2}, {0x2C, kLetterRow3}};
    for (const auto& row : rows)
        if (code >= row.first && code < row.first + static_cast<int>(std::strlen(row.letters))) {
            snprintf(out, size, "%c", row.letters[code - row.first]);
            return;
        }
    if (code >= 0x02 && code <= 0x0B) { // 1-9, 0
        // 0x02-0x0A give 1-9, and 0x0B gives (0x0B - 1) % 10 = 0.
        snprintf(out, size, "%d", (code - 0x01) % 10);
        return;
    }
    if (code >= 0x3B && code <= 0x44) { // F1-F10
        // 0x3B gives F1 and 0x44 gives F10.
        snprintf(out, size, "F%d", code - 0x3A);
        return;
    }
    snprintf(out, size, "Key%d", code);
}

void KeyNamesButton1(char* out, size_t size)
{
    if (size == 0)
        return;
    if (!KeyboardIsInputZero()) {
        snprintf(out, size, "Button%d", keyConfig.pad1[0] + 1);
        return;
    }
    // The bound key comes first, then each extra key that differs from it and that
    // InputExtraButton1KeyFree allows, each after a slash.
    KeyName(keyConfig.key1[0], out, size);
    for (int code : kExtraButton1Keys) {
        if (code == keyConfig.key1[0] || !InputExtraButton1KeyFree(0, code))
            continue;
        char name[16];
        KeyName(code, name, sizeof name);
        // snprintf leaves out terminated, so used is at most size - 1 and the append always has
        // room for its terminator.
        const size_t used = std::strlen(out);
        snprintf(out + used, size - used, "/%s", name);
    }
}

namespace {

// The keyboard's two keys of a direction pair; controllers move by stick.
void KeyNamesPair(int first, int second, char* out, size_t size)
{
    if (!KeyboardIsInputZero()) {
        snprintf(out, size, "Stick");
        return;
    }
    char a[16], b[16];
    KeyName(first, a, sizeof a);
    KeyName(second, b, sizeof b);
    Join(out, size, a, b);
}

} // namespace

void KeyNamesUpDown(char* out, size_t size)
{
    // Lists up before down, giving for example "Up/Down".
    KeyNamesPair(keyConfig.up[0], keyConfig.down[0], out, size);
}

void KeyNamesLeftRight(char* out, size_t size)
{
    // Lists left before right, the reverse of kLines' order.
    KeyNamesPair(keyConfig.left[0], keyConfig.right[0], out, size);
}
