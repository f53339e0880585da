// The message box behind MessageBoxA: text drawn with Cairo in the game's
// Japanese font, an OK button, keys and clicks that close it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace sdlplat {

// The OK button: centred, this far above the box's bottom edge.
constexpr int kMessageBoxButtonWidth = 88;
constexpr int kMessageBoxButtonHeight = 26;
constexpr int kMessageBoxButtonBottom = 12;

struct MessageBoxLayout {
    std::vector<std::string> lines;
    int width = 0, height = 0;
    int textX = 0, textY = 0;
    SDL_Rect button{};
    bool stopIcon = false;
};

MessageBoxLayout LayOutMessageBox(const char* text, bool stopIcon);
// The box's picture (ARGB8888); null when it cannot be made.
SDL_Surface* DrawMessageBox(const MessageBoxLayout& layout);
// How many characters of text the box's font has no glyph for (drawn as
// boxes): 0 means every character is readable.
int MissingGlyphs(const char* text);
// Shows the box and waits until it is closed; false when no box could be
// shown (no display).
bool ShowMessageBox(SDL_Window* owner, const char* caption, const char* text, bool stopIcon);

} // namespace sdlplat
