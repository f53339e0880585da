// Text measurement with the font the form sets up.
#include "test_text.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

TestTextSize TestMeasureText(const char* text, int size)
{
    fl_open_display();
    fl_font(FL_HELVETICA, size);
    return TestTextSize{static_cast<int>(fl_width(text) + 0.5), fl_height()};
}
