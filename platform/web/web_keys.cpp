// Key code tables for the page: KeyboardEvent.code names a key by its place on
// the keyboard, as a scan code does, so both codes come from one table.
#include <cstring>

#include "web_internal.h"

namespace webplat {

namespace {

// One row per key: the KeyboardEvent.code name, the virtual-key code used in window messages, and
// the DIK index into the 256-entry keyboard state. The vk is 0 where the key has no window message
// (NumpadEqual).
struct CodeEntry {
    // Matched with strcmp, so the page's name must be spelt exactly, case included.
    const char* code;
    // Not unique: ShiftLeft and ShiftRight both give VK_SHIFT (likewise Control, Alt, Enter), so
    // window messages cannot tell the sides apart while the DIK codes 0x2A and 0x36 can.
    int vk;
    // Nonzero in every row, so a DIK of 0 from CodeToDik always means an unknown or null name.
    unsigned char dik;
};

// Every key of a full (Japanese 109 or US 104) keyboard that a page sees.
const CodeEntry kKeys[] = {
    {"Escape", VK_ESCAPE, 0x01},
    {"Digit1", '1', 0x02}, {"Digit2", '2', 0x03}, {"Digit3", '3', 0x04}, {"Digit4", '4', 0x05},
    {"Digit5", '5', 0x06}, {"Digit6", '6', 0x07}, {"Digit7", '7', 0x08}, {"Digit8", '8', 0x09},
    {"Digit9", '9', 0x0A}, {"Digit0", '0', 0x0B},
    {"Minus", VK_OEM_MINUS, 0x0C}, {"Equal", VK_OEM_PLUS, 0x0D}, {"Backspace", VK_BACK, 0x0E},
    {"Tab", VK_TAB, 0x0F},
    {"KeyQ", 'Q', 0x10}, {"KeyW", 'W', 0x11}, {"KeyE", 'E', 0x12}, {"KeyR", 'R', 0x13}, {"KeyT", 'T', 0x14},
    {"KeyY", 'Y', 0x15}, {"KeyU", 'U', 0x16}, {"KeyI", 'I', 0x17}, {"KeyO", 'O', 0x18}, {"KeyP", 'P', 0x19},
    {"BracketLeft", VK_OEM_4, 0x1A}, {"BracketRight", VK_OEM_6, 0x1B}, {"Enter", VK_RETURN, 0x1C},
    {"ControlLeft", VK_CONTROL, 0x1D},
    {"KeyA", 'A', 0x1E}, {"KeyS", 'S', 0x1F}, {"KeyD", 'D', 0x20}, {"KeyF", 'F', 0x21}, {"KeyG", 'G', 0x22},
    {"KeyH", 'H', 0x23}, {"KeyJ", 'J', 0x24}, {"KeyK", 'K', 0x25}, {"KeyL", 'L', 0x26},
    {"Semicolon", VK_OEM_1, 0x27}, {"Quote", VK_OEM_7, 0x28}, {"Backquote", VK_OEM_3, 0x29},
    {"ShiftLeft", VK_SHIFT, 0x2A}, {"Backslash", VK_OEM_5, 0x2B},
    {"KeyZ", 'Z', 0x2C}, {"KeyX", 'X', 0x2D}, {"KeyC", 'C', 0x2E}, {"KeyV", 'V', 0x2F}, {"KeyB", 'B', 0x30},
    {"KeyN", 'N', 0x31}, {"KeyM", 'M', 0x32},
    {"Comma", VK_OEM_COMMA, 0x33}, {"Period", VK_OEM_PERIOD, 0x34}, {"Slash", VK_OEM_2, 0x35},
    {"ShiftRight", VK_SHIFT, 0x36}, {"NumpadMultiply", VK_MULTIPLY, 0x37}, {"AltLeft", VK_MENU, 0x38},
    {"Space", VK_SPACE, 0x39}, {"CapsLock", VK_CAPITAL, 0x3A},
    {"F1", VK_F1, 0x3B}, {"F2", VK_F2, 0x3C}, {"F3", VK_F3, 0x3D}, {"F4", VK_F4, 0x3E}, {"F5", VK_F5, 0x3F},
    {"F6", VK_F6, 0x40}, {"F7", VK_F7, 0x41}, {"F8", VK_F8, 0x42}, {"F9", VK_F9, 0x43}, {"F10", VK_F10, 0x44},
    {"NumLock", VK_NUMLOCK, 0x45}, {"ScrollLock", VK_SCROLL, 0x46},
    {"Numpad7", VK_NUMPAD0 + 7, 0x47}, {"Numpad8", VK_NUMPAD0 + 8, 0x48}, {"Numpad9", VK_NUMPAD0 + 9, 0x49},
    {"NumpadSubtract", VK_SUBTRACT, 0x4A},
    {"Numpad4", VK_NUMPAD0 + 4, 0x4B}, {"Numpad5", VK_NUMPAD0 + 5, 0x4C}, {"Numpad6", VK_NUMPAD0 + 6, 0x4D},
    {"NumpadAdd", VK_ADD, 0x4E},
    {"Numpad1", VK_NUMPAD0 + 1, 0x4F}, {"Numpad2", VK_NUMPAD0 + 2, 0x50}, {"Numpad3", VK_NUMPAD0 + 3, 0x51},
    {"Numpad0", VK_NUMPAD0, 0x52}, {"NumpadDecimal", VK_DECIMAL, 0x53},
    {"IntlBackslash", VK_OEM_102, 0x56}, {"F11", VK_F11, 0x57}, {"F12", VK_F12, 0x58},
    {"KanaMode", 0xF2, 0x70}, {"IntlRo", VK_OEM_102, 0x73}, {"Convert", 0x1C, 0x79}, {"NonConvert", 0x1D, 0x7B},
    {"IntlYen", VK_OEM_5, 0x7D}, {"NumpadEqual", 0, 0x8D}, {"NumpadEnter", VK_RETURN, 0x9C},
    {"ControlRight", VK_CONTROL, 0x9D}, {"NumpadDivide", VK_DIVIDE, 0xB5}, {"PrintScreen", VK_SNAPSHOT, 0xB7},
    {"AltRight", VK_MENU, 0xB8}, {"Pause", VK_PAUSE, 0xC5}, {"Home", VK_HOME, 0xC7}, {"ArrowUp", VK_UP, 0xC8},
    {"PageUp", VK_PRIOR, 0xC9}, {"ArrowLeft", VK_LEFT, 0xCB}, {"ArrowRight", VK_RIGHT, 0xCD},
    {"End", VK_END, 0xCF}, {"ArrowDown", VK_DOWN, 0xD0}, {"PageDown", VK_NEXT, 0xD1},
    {"Insert", VK_INSERT, 0xD2}, {"Delete", VK_DELETE, 0xD3}, {"MetaLeft", VK_LWIN, 0xDB},
    {"MetaRight", VK_RWIN, 0xDC}, {"ContextMenu", VK_APPS, 0xDD},
};

// Gives the first row whose name equals code, or null; both lookups turn null into 0.
const CodeEntry* Find(const char* code)
{
    // strcmp must not be given null, so a missing name is treated as unknown.
    if (code == nullptr)
        return nullptr;
    // A linear scan in table order. Each page key event runs it twice, once for the vk and once
    // for the DIK.
    for (const CodeEntry& e : kKeys)
        if (std::strcmp(e.code, code) == 0)
            return &e;
    return nullptr;
}

} // namespace

// Returns, for example, 'A' for "KeyA" and 0 for an unlisted name; OnKey and TouchKey queue no
// window message for 0.
int CodeToVirtualKey(const char* code)
{
    const CodeEntry* e = Find(code);
    return e != nullptr ? e->vk : 0;
}

// Returns, for example, 0xC8 for "ArrowUp"; a 0 result leaves the keyboard state untouched in
// OnKey and makes TouchKey return at once.
unsigned char CodeToDik(const char* code)
{
    const CodeEntry* e = Find(code);
    return e != nullptr ? e->dik : 0;
}

} // namespace webplat
