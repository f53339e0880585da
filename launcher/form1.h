// The launcher's one form: two check boxes for the game's display settings,
// a hint line and two buttons, over a background picture; in the panel's free
// space the player's own settings (window size, scaling, volumes), which go
// to options.ini so that disp.ini keeps its designed two lines.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Slider.H>

#include <string>

#include "launcher_button.h"
#include "ui_language.h"

// Pictures, relative to the working directory. Either may be missing: the form
// then has a plain background and the toolkit's default icon. A language's own
// background (image/<language>/launcher_bg.png) is preferred where it exists.
extern const char* const kFormBackgroundPath;
extern const char* const kFormIconPath;

class TForm1 : public Fl_Double_Window {
public:
    // Builds the controls with the captions of the player's language and
    // reads disp.ini and options.ini into them.
    TForm1();
    explicit TForm1(UiLanguage language);
    // Writes the check boxes to disp.ini and the other settings to options.ini.
    ~TForm1() override;
    // Shows the form with the keyboard focus on the first button.
    void show() override;
    // The background picture (nullptr without one), for the controls that
    // are drawn straight onto the panel.
    Fl_PNG_Image* Background() const { return background; }

    Fl_Box* Image1 = nullptr;
    Fl_Box* Label1 = nullptr;
    LauncherButton* Button1 = nullptr;
    LauncherButton* Button2 = nullptr;
    Fl_Check_Button* CheckBox1 = nullptr;
    Fl_Check_Button* CheckBox2 = nullptr;
    // The additions: captions drawn on the panel, then their controls.
    Fl_Box* SizeLabel = nullptr;
    Fl_Choice* SizeChoice = nullptr;       // 1x, 2x, 3x, fit the screen
    Fl_Choice* SmoothChoice = nullptr;     // sharp, smooth
    // Each volume: a slider (0-100, the arrow keys step by 5) and a number box
    // beside its caption that takes typing; each follows the other.
    Fl_Box* MusicLabel = nullptr;
    Fl_Int_Input* MusicNumber = nullptr;
    Fl_Slider* MusicVolume = nullptr;
    Fl_Box* EffectsLabel = nullptr;
    Fl_Int_Input* EffectsNumber = nullptr;
    Fl_Slider* EffectsVolume = nullptr;
    // Opens the controls page (keys and controllers, key.ini).
    LauncherButton* ControlsButton = nullptr;
    // Opens the replays page (the kept replays, the world ranking).
    LauncherButton* ReplaysButton = nullptr;

    void FormCreate();
    void FormDestroy();
    // Writes disp.ini and starts the game; ends the process with -1 when no
    // game program can be started.
    void Button1Click();
    // Closes the form; disp.ini is written when the form is destroyed.
    void Button2Click();
    // Writes the settings and starts the game watching the replay `file`;
    // ends the process with -1 when the game cannot be started.
    void WatchReplay(const std::string& file);

private:
    void CreateControls(UiLanguage language);
    void CreateOptionControls(UiLanguage language);
    void CreateControlsButton(UiLanguage language);
    void CreateReplaysButton(UiLanguage language);
    void LoadPictures(UiLanguage language);
    void WriteSettings();

    Fl_PNG_Image* background = nullptr;
    UiLanguage controlsLanguage = UiLanguage::Japanese;
};

extern TForm1* Form1;
