// Check boxes and captions on the panel: the picture under them, then them.
#include "launcher_panel.h"

// The form first: the drawing header's X macros would break its member names.
#include "form1.h"

#include <FL/fl_draw.H>

namespace {

// The form's own grey, where there is no picture.
const Fl_Color kPanelPlain = fl_rgb_color(240, 240, 240);

void PanelPaintUnder(Fl_Widget* widget)
{
    TForm1* form = dynamic_cast<TForm1*>(widget->window());
    Fl_PNG_Image* picture = form != nullptr ? form->Background() : nullptr;
    if (picture != nullptr)
        picture->draw(widget->x(), widget->y(), widget->w(), widget->h(), widget->x(), widget->y());
    else
        fl_rectf(widget->x(), widget->y(), widget->w(), widget->h(), kPanelPlain);
}

} // namespace

PanelCheckBox::PanelCheckBox(int x, int y, int w, int h, const char* caption)
    : Fl_Check_Button(x, y, w, h, caption)
{
    box(FL_NO_BOX);
}

void PanelCheckBox::draw()
{
    PanelPaintUnder(this);
    Fl_Check_Button::draw();
}

PanelCaption::PanelCaption(int x, int y, int w, int h, const char* caption) : Fl_Box(x, y, w, h, caption)
{
    box(FL_NO_BOX);
}

void PanelCaption::draw()
{
    PanelPaintUnder(this);
    Fl_Box::draw();
}
