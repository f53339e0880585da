// The controls page: a window of its own over the settings form, with every
// action the game reads and its key and controller buttons, the input mode,
// and the connected controllers. Choosing a cell and pressing a key or a
// controller button binds it; Save writes key.ini, Cancel or Esc leaves it.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>

#include <string>

#include "controls_model.h"
#include "launcher_button.h"
#include "ui_language.h"

class ControlsPage;

// One binding on the page: a button that starts listening when pressed.
// Arrows move between the cells as in a table.
class ControlsCell : public LauncherButton {
public:
    ControlsCell(ControlsPage* page, ControlDevice device, ControlAction action, int x, int y, int w, int h);
    ControlDevice Device() const { return device_; }
    ControlAction Action() const { return action_; }
    int handle(int event) override;
    bool listening = false;

private:
    ControlsPage* page_;
    ControlDevice device_;
    ControlAction action_;
};

// The caption of the form's button that opens the page.
const char* ControlsPageButtonCaption(UiLanguage language);

class ControlsPage : public Fl_Double_Window {
public:
    // Reads key.ini (fileName, relative to the working directory).
    ControlsPage(UiLanguage language, const char* fileName);
    ~ControlsPage() override;

    // Opens the page over the form and returns when it is closed.
    static void Run(UiLanguage language, const char* fileName);

    // The parts a test looks at.
    ControlsModel& Model() { return model; }
    ControlsCell* Cell(ControlDevice device, ControlAction action) const;
    Fl_Choice* ModeChoice = nullptr;
    Fl_Box* ModeDescription = nullptr;
    Fl_Box* Message = nullptr;
    Fl_Box* PadNames[2] = {nullptr, nullptr};
    LauncherButton* RestoreButton = nullptr;
    LauncherButton* SaveButton = nullptr;
    LauncherButton* CancelButton = nullptr;

    // The page's reactions, also called by its widgets.
    void StartCapture(ControlsCell* cell);
    // Ends listening; with code >= 0 binds it to the cell listened for.
    void FinishCapture(int code);
    void Step(ControlsCell* cell, int by);
    bool Capturing() const { return capturing != nullptr; }
    void RestoreDefaults();
    void Save();
    void ShowPads();
    void ShowAll();
    void SetMessage(const std::string& text, bool warning = false);

private:
    static void PollPads(void* page);

    UiLanguage language;
    std::string fileName;
    ControlsModel model;
    ControlsCell* cells[3][kControlActionCount] = {};
    ControlsCell* capturing = nullptr;
    std::string message;
};
