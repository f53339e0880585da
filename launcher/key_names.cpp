// Key names and X key codes by scan code.
#include "key_names.h"

namespace {

// A row of kKeys: the scan code is the number key.ini stores and the X code is what a key press
// arrives with; both lookups search the table from the start.
struct KeyEntry {
    int scanCode;
    int xKeyCode;         // evdev numbering: the kernel's key code + 8
    const char* english;
    const char* japanese; // nullptr: the same as in English
};

// Every key of a full (US 104 or Japanese 109) keyboard. On the main block
// the kernel's key codes are the scan codes themselves.
const KeyEntry kKeys[] = {
    {0x01, 9, "Esc", nullptr},
    {0x02, 10, "1", nullptr}, {0x03, 11, "2", nullptr}, {0x04, 12, "3", nullptr},
    {0x05, 13, "4", nullptr}, {0x06, 14, "5", nullptr}, {0x07, 15, "6", nullptr},
    {0x08, 16, "7", nullptr}, {0x09, 17, "8", nullptr}, {0x0A, 18, "9", nullptr},
    {0x0B, 19, "0", nullptr}, {0x0C, 20, "-", nullptr}, {0x0D, 21, "=", nullptr},
    {0x0E, 22, "Backspace", nullptr}, {0x0F, 23, "Tab", nullptr},
    {0x10, 24, "Q", nullptr}, {0x11, 25, "W", nullptr}, {0x12, 26, "E", nullptr},
    {0x13, 27, "R", nullptr}, {0x14, 28, "T", nullptr}, {0x15, 29, "Y", nullptr},
    {0x16, 30, "U", nullptr}, {0x17, 31, "I", nullptr}, {0x18, 32, "O", nullptr},
    {0x19, 33, "P", nullptr}, {0x1A, 34, "[", nullptr}, {0x1B, 35, "]", nullptr},
    {0x1C, 36, "Enter", nullptr}, {0x1D, 37, "Left Ctrl", "左Ctrl"},
    {0x1E, 38, "A", nullptr}, {0x1F, 39, "S", nullptr}, {0x20, 40, "D", nullptr},
    {0x21, 41, "F", nullptr}, {0x22, 42, "G", nullptr}, {0x23, 43, "H", nullptr},
    {0x24, 44, "J", nullptr}, {0x25, 45, "K", nullptr}, {0x26, 46, "L", nullptr},
    {0x27, 47, ";", nullptr}, {0x28, 48, "'", nullptr}, {0x29, 49, "`", nullptr},
    {0x2A, 50, "Left Shift", "左Shift"}, {0x2B, 51, "\\", nullptr},
    {0x2C, 52, "Z", nullptr}, {0x2D, 53, "X", nullptr}, {0x2E, 54, "C", nullptr},
    {0x2F, 55, "V", nullptr}, {0x30, 56, "B", nullptr}, {0x31, 57, "N", nullptr},
    {0x32, 58, "M", nullptr}, {0x33, 59, ",", nullptr}, {0x34, 60, ".", nullptr},
    {0x35, 61, "/", nullptr}, {0x36, 62, "Right Shift", "右Shift"},
    {0x37, 63, "Keypad *", "テンキー *"}, {0x38, 64, "Left Alt", "左Alt"},
    {0x39, 65, "Space", "スペース"}, {0x3A, 66, "Caps Lock", nullptr},
    {0x3B, 67, "F1", nullptr}, {0x3C, 68, "F2", nullptr}, {0x3D, 69, "F3", nullptr},
    {0x3E, 70, "F4", nullptr}, {0x3F, 71, "F5", nullptr}, {0x40, 72, "F6", nullptr},
    {0x41, 73, "F7", nullptr}, {0x42, 74, "F8", nullptr}, {0x43, 75, "F9", nullptr},
    {0x44, 76, "F10", nullptr}, {0x45, 77, "Num Lock", nullptr},
    {0x46, 78, "Scroll Lock", nullptr},
    {0x47, 79, "Keypad 7", "テンキー 7"}, {0x48, 80, "Keypad 8", "テンキー 8"},
    {0x49, 81, "Keypad 9", "テンキー 9"}, {0x4A, 82, "Keypad -", "テンキー -"},
    {0x4B, 83, "Keypad 4", "テンキー 4"}, {0x4C, 84, "Keypad 5", "テンキー 5"},
    {0x4D, 85, "Keypad 6", "テンキー 6"}, {0x4E, 86, "Keypad +", "テンキー +"},
    {0x4F, 87, "Keypad 1", "テンキー 1"}, {0x50, 88, "Keypad 2", "テンキー 2"},
    {0x51, 89, "Keypad 3", "テンキー 3"}, {0x52, 90, "Keypad 0", "テンキー 0"},
    {0x53, 91, "Keypad .", "テンキー ."},
    {0x56, 94, "Extra \\ key", "追加の \\ キー"},
    {0x57, 95, "F11", nullptr}, {0x58, 96, "F12", nullptr},
    {0x70, 101, "Kana", "カナ"}, {0x73, 97, "Ro", "ろ"},
    {0x79, 100, "Convert", "変換"}, {0x7B, 102, "No convert", "無変換"},
    {0x7D, 132, "Yen", "￥"},
    {0x8D, 125, "Keypad =", "テンキー ="}, {0x9C, 104, "Keypad Enter", "テンキー Enter"},
    {0x9D, 105, "Right Ctrl", "右Ctrl"}, {0xB5, 106, "Keypad /", "テンキー /"},
    {0xB7, 107, "Print Screen", nullptr}, {0xB8, 108, "Right Alt", "右Alt"},
    {0xC5, 127, "Pause", nullptr}, {0xC7, 110, "Home", nullptr},
    {0xC8, 111, "Up arrow", "↑"}, {0xC9, 112, "Page Up", nullptr},
    {0xCB, 113, "Left arrow", "←"}, {0xCD, 114, "Right arrow", "→"},
    {0xCF, 115, "End", nullptr}, {0xD0, 116, "Down arrow", "↓"},
    {0xD1, 117, "Page Down", nullptr}, {0xD2, 118, "Insert", nullptr},
    {0xD3, 119, "Delete", nullptr}, {0xDB, 133, "Left Windows", "左Windows"},
    {0xDC, 134, "Right Windows", "右Windows"}, {0xDD, 135, "Menu", "メニュー"},
};

// Linear search that returns the first row with this scan code; it returns nullptr for numbers the
// table skips, such as 0x54, and for 0, which no row has, so 0 can stand for no key.
const KeyEntry* FindScan(int scanCode)
{
    for (const KeyEntry& e : kKeys)
        if (e.scanCode == scanCode)
            return &e;
    return nullptr;
}

} // namespace

std::string KeyName(int scanCode, UiLanguage language)
{
    // Example: 0x39 in Japanese gives "スペース", while 0x1E gives "A" in either language because its
    // Japanese field is nullptr.
    const KeyEntry* e = FindScan(scanCode);
    if (e == nullptr)
        return "";
    // The Japanese field is used only for Japanese and only where the row has one; every other
    // language gets the English name.
    return language == UiLanguage::Japanese && e->japanese != nullptr ? e->japanese : e->english;
}

int KeyScanCodeFromX(int xKeyCode)
{
    // Searches by X code instead: 38 gives 0x1E (30 + 8 on the main block), but 111 gives 0xC8,
    // the Up arrow, whose two numbers follow no such sum. An X code with no row gives 0.
    for (const KeyEntry& e : kKeys)
        if (e.xKeyCode == xKeyCode)
            return e.scanCode;
    return 0;
}

int KeyXCodeFromScanCode(int scanCode)
{
    const KeyEntry* e = FindScan(scanCode);
    // This is 0 when the scan code has no row, the same no-key value that KeyScanCodeFromX
    // returns.
    return e != nullptr ? e->xKeyCode : 0;
}

bool KeyNamedByLayout(int scanCode)
{
    // FindScan runs first, so an unknown number gives false before any name is read.
    const KeyEntry* e = FindScan(scanCode);
    return e != nullptr && e->english[0] != '\0' && e->english[1] == '\0';
}
