// Keyboard and game controllers through DirectInput 8, turned into one 16-bit
// input word per read; key.ini chooses the devices and the buttons.
#pragma once

#include "win32.h"

// The bits of an input word. Push is "down now, up at this set's last read".
enum InputBits {
    Down = 0x0001,
    Up = 0x0002,
    Left = 0x0004,
    Right = 0x0008,
    Push1 = 0x0010,
    Push2 = 0x0020,
    Push3 = 0x0040,
    Push4 = 0x0080,
    Hold1 = 0x0100,
    Hold2 = 0x0200,
    Hold3 = 0x0400,
    Hold4 = 0x0800,
    NoDevice = 0x8000,
};

// Bindings by column: the keyboard reads column 0, controller n column n.
struct KeyConfig {
    int up[2];
    int down[2];
    int left[2];
    int right[2];
    int key1[2];
    int key2[2];
    int key3[2];
    int key4[2];
    int pad1[2];
    int pad2[2];
    int pad3[2];
    int pad4[2];
    int inputMode;
};

extern const char* const kKeyIniName;
extern KeyConfig keyConfig;

// The defaults: arrows, Z X C V, controller buttons 1-4, mode 0.
KeyConfig KeyConfigDefaults();
// Reads key.ini over cfg: 25 values by position after a label word each. A
// value that cannot be read, or that would index outside the keyboard state
// (0-255) or the button array (0-127), keeps what cfg had.
void KeyConfigRead(const char* fileName, KeyConfig* cfg);

// Return and Space press button 1 beside its own key, each where key.ini
// gives it no other part in the keyboard's column (when button 1's own
// binding names it, it presses button 1 anyway).
constexpr int kExtraButton1KeyCount = 2;
extern const int kExtraButton1Keys[kExtraButton1KeyCount];
bool InputExtraButton1KeyFree(int column, int code);

void InputInit(HWND hwnd);
// The word of input set 0 or 1 under the configured mode.
int InputRead(int set);
int KeyboardRead(int column, int set);
int JoystickRead(int pad, int set);
// Whether button 1 is held on either input set. The Push latches are left as
// they were: a look at the buttons between two frames (the pause waiting for
// button 1) must not change what the game's next read reports.
bool InputButton1Held();
// WM_ACTIVATE: nonzero acquires the devices, zero releases them.
void InputActivate(WPARAM active);
bool InputRelease();
