// Widgets drawn straight onto the form's picture (no box of their own): each
// repaints the piece of the picture under it first, so a check mark or focus
// frame that changes leaves nothing of its old look behind. Apart from the
// form because the drawing header brings the X headers' Button1/Button2 macros.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>

class PanelCheckBox : public Fl_Check_Button {
public:
    PanelCheckBox(int x, int y, int w, int h, const char* caption);
    void draw() override;
};

class PanelCaption : public Fl_Box {
public:
    PanelCaption(int x, int y, int w, int h, const char* caption);
    void draw() override;
};
