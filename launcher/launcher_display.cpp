// Closes FLTK's X connection: the server then drops the launcher's window at
// once, and no descriptor of it is handed on through execv.
#include "launcher_display.h"

#include <FL/Fl.H>
#include <FL/x.H>

void LauncherCloseDisplay()
{
    if (fl_display == nullptr)
        return;
    fl_close_display();
    fl_display = nullptr;
}
