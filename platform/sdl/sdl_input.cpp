// DirectInput 8 on SDL2: the keyboard state from SDL's scancodes, controllers
// from SDL joysticks. Pads with a game-controller mapping report button 0 as
// the bottom face button and steer X/Y with the D-pad as well as the stick.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dinput8.h"
#include "input_devices.h"
#include "platform_common.h"
#include "sdl_internal.h"
#include "sdl_keys.h"

namespace sdlplat {

namespace {

using qzplat::PadDevice;

// QUILZOLD_SCRIPT: the keyboard reports the script's keys of the current drawn
// frame instead of the real keys. QUILZOLD_RECORD: the keys each drawn frame
// read are written as such a script.
qzplat::ScriptedKeys scriptedKeys;

// Foreground co-operation follows the window's focus as the game sees it.
bool WindowInForeground()
{
    const Window* w = MainWindow();
    return w == nullptr || (w->focused && !w->minimized);
}

bool InitControllers()
{
    static bool ready = false;
    if (!ready)
        ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    return ready;
}

// Controller instance GUIDs carry SDL's joystick instance id.
GUID PadGuid(SDL_JoystickID id)
{
    return qzplat::PadInstanceGuid(id);
}

int PadIndexFromGuid(const GUID& guid)
{
    return qzplat::PadIndexOf(guid, SDL_NumJoysticks(), SDL_JoystickGetDeviceInstanceID);
}

// The real keys: SDL's keyboard state by scan code.
class SdlKeyboard : public qzplat::KeyboardDevice {
public:
    // A watched recording plays on whatever the focus: a read refused while
    // the window is away would take keys out of the game the file holds.
    SdlKeyboard()
        : KeyboardDevice(WindowInForeground, scriptedKeys,
                         replayWatch != nullptr ? qzplat::ScriptReading::Always : qzplat::ScriptReading::WhenReadable)
    {
    }

protected:
    void ReadKeys(unsigned char keys[256]) override
    {
        int count = 0;
        const Uint8* down = SDL_GetKeyboardState(&count);
        for (int sc = 0; sc < count; ++sc) {
            if (!down[sc])
                continue;
            const unsigned char dik = SdlScancodeToDik(static_cast<SDL_Scancode>(sc));
            if (dik != 0)
                keys[dik] = 0x80;
        }
    }
};

// Where an SDL axis value (-32768..32767) lies on its travel.
double AxisPosition(int value)
{
    return (static_cast<double>(value) + 32768.0) / 65535.0;
}

class SdlPad : public PadDevice {
public:
    explicit SdlPad(int index) : PadDevice(WindowInForeground)
    {
        if (SDL_IsGameController(index))
            controller_ = SDL_GameControllerOpen(index);
        joystick_ = controller_ != nullptr ? SDL_GameControllerGetJoystick(controller_) : SDL_JoystickOpen(index);
    }
    bool Opened() const { return joystick_ != nullptr; }

protected:
    ~SdlPad() override
    {
        if (controller_ != nullptr)
            SDL_GameControllerClose(controller_);
        else if (joystick_ != nullptr)
            SDL_JoystickClose(joystick_);
    }
    bool Attached() override { return joystick_ != nullptr && SDL_JoystickGetAttached(joystick_); }
    int AxisCount() const override
    {
        if (controller_ != nullptr)
            return 6;
        const int n = SDL_JoystickNumAxes(joystick_);
        return n < kAxisSlots ? (n < 0 ? 0 : n) : kAxisSlots;
    }
    int ButtonCount() const override
    {
        if (controller_ != nullptr)
            return SDL_CONTROLLER_BUTTON_MAX;
        const int n = SDL_JoystickNumButtons(joystick_);
        return n < 128 ? (n < 0 ? 0 : n) : 128;
    }
    DWORD PovCount() const override { return controller_ != nullptr || SDL_JoystickNumHats(joystick_) > 0 ? 1 : 0; }
    void Sample() override { SDL_JoystickUpdate(); }
    HRESULT ReadState(DIJOYSTATE2* s) override
    {
        if (controller_ != nullptr)
            ReadController(s);
        else
            ReadJoystick(s);
        return DI_OK;
    }

private:
    void ReadController(DIJOYSTATE2* s) const
    {
        static const SDL_GameControllerAxis kAxes[6] = {
            SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
            SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
        for (int i = 0; i < 6; ++i) {
            int value = SDL_GameControllerGetAxis(controller_, kAxes[i]);
            // Triggers rest at 0: map their 0..32767 onto the whole range.
            if (kAxes[i] == SDL_CONTROLLER_AXIS_TRIGGERLEFT || kAxes[i] == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                value = value * 2 - 32768;
            *AxisField(s, i) = AxisValue(i, AxisPosition(value));
        }
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (SDL_GameControllerGetButton(controller_, static_cast<SDL_GameControllerButton>(b)))
                s->rgbButtons[b] = 0x80;
        ApplyCross(s, SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                   SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                   SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_UP),
                   SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    }

    void ReadJoystick(DIJOYSTATE2* s) const
    {
        for (int i = 0; i < kAxisSlots; ++i)
            *AxisField(s, i) = AxisValue(i, AxisPosition(i < AxisCount() ? SDL_JoystickGetAxis(joystick_, i) : 0));
        for (int b = 0; b < ButtonCount(); ++b)
            if (SDL_JoystickGetButton(joystick_, b))
                s->rgbButtons[b] = 0x80;
        if (SDL_JoystickNumHats(joystick_) > 0) {
            const Uint8 hat = SDL_JoystickGetHat(joystick_, 0);
            ApplyCross(s, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT, hat & SDL_HAT_UP, hat & SDL_HAT_DOWN);
        }
    }

    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
};

class SdlDirectInput : public qzplat::DirectInputBase {
protected:
    HRESULT CreateKeyboard(IDirectInputDevice8A** device) override
    {
        *device = new SdlKeyboard;
        return DI_OK;
    }
    HRESULT CreatePad(REFGUID guid, IDirectInputDevice8A** device) override
    {
        if (!InitControllers())
            return DIERR_DEVICENOTREG;
        const int index = PadIndexFromGuid(guid);
        if (index < 0)
            return DIERR_DEVICENOTREG;
        SdlPad* pad = new SdlPad(index);
        if (!pad->Opened()) {
            pad->Release();
            return DIERR_DEVICENOTREG;
        }
        *device = pad;
        return DI_OK;
    }
    void EnumPads(LPDIENUMDEVICESCALLBACKA callback, LPVOID ref) override
    {
        // A watched game is played by its file alone.
        if (replayWatch != nullptr || !InitControllers())
            return;
        SDL_JoystickUpdate();
        // Indices may shift if a pad is plugged in meanwhile: take the list first.
        std::vector<SDL_JoystickID> ids;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            ids.push_back(SDL_JoystickGetDeviceInstanceID(i));
        for (SDL_JoystickID id : ids) {
            const int index = PadIndexFromGuid(PadGuid(id));
            if (index < 0)
                continue;
            GUID product;
            const SDL_JoystickGUID sdlProduct = SDL_JoystickGetDeviceGUID(index);
            std::memcpy(&product, sdlProduct.data, sizeof product);
            const char* name = SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index)
                                                           : SDL_JoystickNameForIndex(index);
            if (!OfferPad(callback, ref, PadGuid(id), product, name != nullptr ? name : ""))
                break;
        }
    }
};

} // namespace

bool InputScriptsFromEnvironment()
{
    if (const char* path = getenv("QUILZOLD_SCRIPT"); path != nullptr && *path != '\0') {
        std::string error;
        if (!scriptedKeys.LoadScript(path, &error)) {
            fprintf(stderr, "quilzold: QUILZOLD_SCRIPT %s\n", error.c_str());
            return false;
        }
    }
    if (const char* path = getenv("QUILZOLD_RECORD"); path != nullptr && *path != '\0') {
        if (!scriptedKeys.StartRecording(path)) {
            fprintf(stderr, "quilzold: QUILZOLD_RECORD %s: %s\n", path, strerror(errno));
            return false;
        }
    }
    return true;
}

uint32_t PresentedFrame()
{
    return scriptedKeys.Frame();
}

void InputFramePresented()
{
    // The watch over, the game closes as the player would close it.
    if (scriptedKeys.FramePresented())
        closeSignal = 1;
}

void KeepReplays(qzplat::ReplayKeeper* keeper, GameKeyboardBindings (*bindings)())
{
    scriptedKeys.KeepReplays(keeper, bindings);
}

qzplat::ReplayWatch* replayWatch;

void WatchReplay(qzplat::ReplayWatch* watch, const InputScript& script)
{
    replayWatch = watch;
    scriptedKeys.Watch(watch, script);
}

void InputScriptsClose()
{
    scriptedKeys.CloseRecording();
}

} // namespace sdlplat

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN)
{
    return qzplat::NewDirectInput<sdlplat::SdlDirectInput>(version, iid, out);
}
