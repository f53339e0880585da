// What the controls page edits: the bindings of key.ini by device and action,
// binding with conflicts resolved, the input modes, loading and saving. No
// widgets here, so every rule can be tried without a window.
#pragma once

#include <string>

#include "input/input.h"
#include "ui_language.h"

enum class ControlDevice { Keyboard, Pad1, Pad2 };

// The actions the game reads, in the page's order.
enum ControlAction {
    ActionLeft,
    ActionRight,
    ActionUp,
    ActionDown,
    ActionButton1,
    ActionButton2,
    ActionButton3,
    ActionButton4,
    kControlActionCount
};

// What the game does with an action ("Move left", "Throw / choose").
const char* ControlActionName(ControlAction action, UiLanguage language);

// The choices of the input mode, in the page's order: the modes the game
// knows, then "nothing" (any other number).
constexpr int kInputModeChoices = 5;
int InputModeOfChoice(int choice);
int InputModeChoiceOf(int mode);
const char* InputModeName(int choice, UiLanguage language);
const char* InputModeDescription(int choice, UiLanguage language);

struct BindResult {
    enum Kind {
        Bound,     // the action took the code
        Unchanged, // it had it already
        Swapped,   // another action had it and took this action's old code
        Refused,   // the game cannot use the code for this (see reason)
    };
    Kind kind = Bound;
    ControlAction other = ActionLeft; // Swapped: the action that had the code
    std::string reason;               // Refused: one line for the player
};

class ControlsModel {
public:
    ControlsModel();

    // Reads key.ini as the game would. A file the game cannot take in full
    // sets Note(); the file is left as it is.
    void Load(const char* fileName, UiLanguage language);
    // Writes the whole file; 0 on success, 1 when the old file stays.
    int Save(const char* fileName) const;
    void RestoreDefaults();

    // The code of an action (a scan code, or a controller's button index);
    // -1 where the device has no binding for it (a controller's directions
    // are its stick and pad).
    int Code(ControlDevice device, ControlAction action) const;
    bool Bindable(ControlDevice device, ControlAction action) const;
    BindResult Bind(ControlDevice device, ControlAction action, int code, UiLanguage language);
    // Another action of the same device with the same code, or -1.
    int SharedWith(ControlDevice device, ControlAction action) const;
    // The binding as the player reads it: "Z", "Button 3".
    std::string CodeName(ControlDevice device, int code, UiLanguage language) const;

    int InputMode() const { return config_.inputMode; }
    void SetInputMode(int mode) { config_.inputMode = mode; }
    const KeyConfig& Config() const { return config_; }
    const std::string& Note() const { return note_; }

private:
    int* Field(ControlDevice device, ControlAction action);
    const int* Field(ControlDevice device, ControlAction action) const;

    KeyConfig config_;
    std::string note_;
};

// The name the layout gives a key, for the page to use when it has one; the
// model falls back on the US names without it.
using KeyLabelSource = std::string (*)(int scanCode);
void ControlsModelSetKeyLabels(KeyLabelSource source);
