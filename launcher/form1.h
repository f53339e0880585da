// The launcher's one form: two check boxes for the game's display settings,
// a hint line and two buttons, over a background picture.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_PNG_Image.H>

#include "launcher_button.h"

// Pictures, relative to the working directory. Either may be missing: the form
// then has a plain background and the toolkit's default icon.
extern const char* const kFormBackgroundPath;
extern const char* const kFormIconPath;

class TForm1 : public Fl_Double_Window {
public:
    // Builds the controls and reads disp.ini into the check boxes.
    TForm1();
    // Writes the check boxes to disp.ini.
    ~TForm1() override;
    // Shows the form with the keyboard focus on the first button.
    void show() override;

    Fl_Box* Image1 = nullptr;
    Fl_Box* Label1 = nullptr;
    LauncherButton* Button1 = nullptr;
    LauncherButton* Button2 = nullptr;
    Fl_Check_Button* CheckBox1 = nullptr;
    Fl_Check_Button* CheckBox2 = nullptr;

    void FormCreate();
    void FormDestroy();
    // Writes disp.ini and starts the game; ends the process with -1 when no
    // game program can be started.
    void Button1Click();
    // Closes the form; disp.ini is written when the form is destroyed.
    void Button2Click();

private:
    void CreateControls();
    void LoadPictures();
    void WriteSettings();

    Fl_PNG_Image* background = nullptr;
};

extern TForm1* Form1;
