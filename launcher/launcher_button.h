// A push button that also answers Enter while it has the keyboard focus, as
// buttons in a dialog do (FLTK's own button only answers Space).
#pragma once

#include <FL/Fl_Button.H>

class LauncherButton : public Fl_Button {
public:
    LauncherButton(int x, int y, int w, int h, const char* label = nullptr);
    int handle(int event) override;
};
