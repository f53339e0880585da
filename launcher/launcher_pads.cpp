// Controllers through SDL, read the way the game's backend reads them: a
// controller SDL knows the layout of by its standard buttons, any other by
// its raw button numbers.
#include "launcher_pads.h"

#include <SDL.h>

#include <vector>

namespace {

// True between a successful PadsInit and PadsQuit; the functions that look up devices or poll
// events check it first.
bool ready = false;

// The one device opened for listening: a controller when SDL knows its layout, otherwise the raw
// joystick; PadsListen sets at most one of the two pointers.
struct Listening {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    std::vector<bool> held; // down when listening began, or at the last look
};
Listening listening;
// Set only when PadsListen managed to open a device; without it PadsPressedButton reports nothing.
bool listeningActive = false;

// The SDL device index of controller n, or -1.
int PadIndex(int n)
{
    if (!ready)
        return -1;
    // Each joystick counts, so controller n is device index n. With two devices, n = 1 gives 1,
    // and n = 2 or any negative n gives -1.
    int found = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (found == n)
            return i;
        ++found;
    }
    return -1;
}

int ButtonCount()
{
    if (listening.controller != nullptr)
        return SDL_CONTROLLER_BUTTON_MAX;
    const int n = listening.joystick != nullptr ? SDL_JoystickNumButtons(listening.joystick) : 0;
    // A raw button count is clamped to 0-128, the size of held, so the loops stay inside it; a
    // controller uses SDL's standard button numbers instead.
    return n < 0 ? 0 : (n > 128 ? 128 : n);
}

bool ButtonDown(int b)
{
    if (listening.controller != nullptr)
        return SDL_GameControllerGetButton(listening.controller, static_cast<SDL_GameControllerButton>(b)) != 0;
    return listening.joystick != nullptr && SDL_JoystickGetButton(listening.joystick, b) != 0;
}

} // namespace

bool PadsInit()
{
    // Repeated calls do nothing once ready; a failed init leaves ready false, so a later call
    // tries again.
    if (ready)
        return true;
    // The launcher has no SDL window: its events must count while FLTK's
    // window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    return ready;
}

void PadsQuit()
{
    // The listened-to device is closed before its subsystems are shut down.
    PadsStopListening();
    if (ready)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    ready = false;
}

bool PadsUpdate()
{
    if (!ready)
        return false;
    SDL_PumpEvents();
    bool changed = false;
    SDL_Event event;
    // The loop drains the whole queue; only device arrivals and removals count, and every other
    // event is dropped.
    while (SDL_PollEvent(&event) == 1)
        if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED)
            changed = true;
    return changed;
}

std::string PadName(int n)
{
    const int index = PadIndex(n);
    if (index < 0)
        return "";
    const char* name = SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index)
                                                   : SDL_JoystickNameForIndex(index);
    // A device with an empty or missing name shows as "?", which keeps "" for a controller that
    // does not exist.
    return name != nullptr && *name != '\0' ? name : "?";
}

void PadsListen(int n)
{
    PadsStopListening();
    const int index = PadIndex(n);
    if (index < 0)
        return;
    // Falls back to the raw joystick when SDL has no layout for the device or the controller fails
    // to open.
    if (SDL_IsGameController(index))
        listening.controller = SDL_GameControllerOpen(index);
    if (listening.controller == nullptr)
        listening.joystick = SDL_JoystickOpen(index);
    listeningActive = listening.controller != nullptr || listening.joystick != nullptr;
    if (!listeningActive)
        return;
    SDL_JoystickUpdate();
    // Buttons already down when listening starts are recorded, so holding one does not count as a
    // press.
    listening.held.assign(128, false);
    for (int b = 0; b < ButtonCount(); ++b)
        listening.held[b] = ButtonDown(b);
}

int PadsPressedButton()
{
    if (!listeningActive)
        return -1;
    SDL_JoystickUpdate();
    for (int b = 0; b < ButtonCount(); ++b) {
        const bool down = ButtonDown(b);
        // The lowest-numbered button that is down now and was up at the last look wins. A release
        // clears its entry, so pressing it again counts.
        if (down && !listening.held[b])
            return b;
        listening.held[b] = down;
    }
    return -1;
}

void PadsStopListening()
{
    if (listening.controller != nullptr)
        SDL_GameControllerClose(listening.controller);
    else if (listening.joystick != nullptr)
        SDL_JoystickClose(listening.joystick);
    // Resetting to a fresh Listening clears both pointers and held, so a second stop closes
    // nothing and the next listen starts clean.
    listening = Listening{};
    listeningActive = false;
}
