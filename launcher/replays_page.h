// The replays page: a window of its own over the settings form, listing the
// kept replays (date, score, stage; newest first) with Watch and Send, and the
// world ranking's settings (the server's address, the player's name). Sending
// runs beside the window and tells each step in the message line.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>

#include <string>
#include <vector>

#include "launcher_button.h"
#include "replay_list.h"
#include "ui_language.h"
#include "world_send.h"

// The caption of the form's button that opens the page.
const char* ReplaysPageButtonCaption(UiLanguage language);

class ReplaysPage : public Fl_Double_Window {
public:
    // Lists replays/ and reads world.ini (both relative to the working directory).
    explicit ReplaysPage(UiLanguage language);
    // Stops a send in flight and writes world.ini.
    ~ReplaysPage() override;

    // Opens the page over the form and returns when it is closed; watch gets
    // the replay the player chose to watch, if any (the caller starts the game).
    static void Run(UiLanguage language, std::string* watch);

    // The parts a test looks at.
    Fl_Hold_Browser* List = nullptr;
    LauncherButton* WatchButton = nullptr;
    LauncherButton* SendButton = nullptr;
    Fl_Box* SendHint = nullptr;
    Fl_Input* ServerInput = nullptr;
    Fl_Input* NameInput = nullptr;
    Fl_Box* Message = nullptr;
    LauncherButton* CloseButton = nullptr;
    const std::vector<ReplayEntry>& Entries() const { return entries; }
    // The entry of the list's chosen row, or nullptr.
    const ReplayEntry* Chosen() const;
    const std::string& MessageText() const { return message; }
    bool Sending() const { return sender.Busy(); }

    // The page's reactions, also called by its widgets.
    void Refresh();      // enables Watch and Send as the choice and the server allow
    void Send();
    void Watch();
    void SaveSettings();
    void SetMessage(const std::string& text, bool warning = false);
    // A report of the sending thread, on the window's thread.
    void Heard(const SendReport& report);
    std::string watchPath;

private:
    void FillList();

    UiLanguage language;
    std::vector<ReplayEntry> entries;
    std::string message;
    std::string sendingFile;
    std::string sendingServer;
    std::string sendingName;
    WorldSender sender;
    unsigned serial;
};
