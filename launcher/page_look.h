// What the settings window's own pages (controls, replays) share in their
// look: the font size, the colours and the captions and buttons built with them.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include "launcher_button.h"

constexpr int kPageFontSize = 12;
const Fl_Color kPageFace = fl_rgb_color(240, 240, 240);
const Fl_Color kPageInfo = fl_rgb_color(255, 255, 225);
const Fl_Color kPageWarning = fl_rgb_color(170, 0, 0);

inline Fl_Box* PageCaption(int x, int y, int w, int h, const char* text, Fl_Align align = FL_ALIGN_LEFT)
{
    Fl_Box* box = new Fl_Box(x, y, w, h);
    box->copy_label(text);
    box->labelsize(kPageFontSize);
    box->align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP | align);
    return box;
}

inline LauncherButton* PageButton(int x, int y, int w, const char* caption, Fl_Callback* cb, void* page)
{
    LauncherButton* button = new LauncherButton(x, y, w, 25, caption);
    button->labelsize(kPageFontSize);
    button->color(kPageFace);
    button->callback(cb, page);
    return button;
}
