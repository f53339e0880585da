// The launcher's entry point: shows the settings form until it is closed or
// the game takes over the process.
#include <FL/Fl.H>

#include "form1.h"

int main()
{
    Form1 = new TForm1();
    Form1->show();
    Fl::run();
    // Closing by button, close box or Escape all end here; destroying the
    // form saves the settings.
    delete Form1;
    Form1 = nullptr;
    return 0;
}
