// Key codes: SDL keys to the virtual-key codes of window messages, and SDL
// scancodes to the keyboard scan codes that DirectInput uses as DIK codes.
#pragma once

#include <SDL.h>

namespace sdlplat {

// 0 when the key has no virtual-key code.
int SdlKeyToVirtualKey(const SDL_Keysym& key);
// The DIK code (keyboard scan code, 0xE0-prefixed keys as code | 0x80);
// 0 when the key has none.
unsigned char SdlScancodeToDik(SDL_Scancode scancode);

} // namespace sdlplat
