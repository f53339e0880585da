// Enter on the focused button presses it.
#include "launcher_button.h"

#include <FL/Fl.H>

LauncherButton::LauncherButton(int x, int y, int w, int h, const char* label)
    : Fl_Button(x, y, w, h, label)
{
}

int LauncherButton::handle(int event)
{
    // Only the focused button takes Enter, from the main block or the keypad, and only without
    // Shift, Ctrl, Alt or Meta; anything else, Space included, goes on to Fl_Button.
    if (event == FL_KEYBOARD && Fl::focus() == this) {
        int key = Fl::event_key();
        bool modified = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
        if ((key == FL_Enter || key == FL_KP_Enter) && !modified) {
            do_callback();
            return 1;
        }
    }
    return Fl_Button::handle(event);
}
