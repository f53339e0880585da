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
#include "input_script.h"
#include "platform_common.h"
#include "sdl_internal.h"
#include "sdl_keys.h"

namespace sdlplat {

namespace {

// QUILZOLD_SCRIPT: the keyboard reports the script's keys of the current drawn
// frame instead of the real keys. QUILZOLD_RECORD: the keys each drawn frame
// read are written as such a script.
struct KeyboardRecording {
    InputRecorder recorder;
    uint8_t keys = 0; // read during the frame being drawn
};

InputScript* activeScript;
KeyboardRecording* activeRecording;
// The number of the frame being drawn: 1 until the first Present.
uint32_t presentedFrame = 1;

void RecordKeys(const BYTE* keys)
{
    if (activeRecording != nullptr)
        activeRecording->keys = ScriptKeysOfKeyboard(keys);
}

constexpr int kAxisSlots = 8; // X Y Z Rx Ry Rz and two sliders
const GUID* const kAxisGuids[kAxisSlots] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                            &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
const DWORD kAxisOffsets[kAxisSlots] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                        DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};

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
    GUID g = GUID_Joystick;
    g.Data4[3] = 0x80;
    std::memcpy(&g.Data4[4], &id, sizeof id);
    return g;
}

int PadIndexFromGuid(const GUID& guid)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (PadGuid(SDL_JoystickGetDeviceInstanceID(i)) == guid)
            return i;
    return -1;
}

// Acquisition under the co-operative level, shared by both device kinds.
class SdlDevice : public ComObject<IDirectInputDevice8A> {
public:
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        cooperation_ = flags;
        return DI_OK;
    }
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        if (format == nullptr || format->dwDataSize != DataSize())
            return DIERR_INVALIDPARAM;
        formatSet_ = true;
        return DI_OK;
    }
    HRESULT Acquire() override
    {
        if (!formatSet_)
            return DIERR_INVALIDPARAM;
        if (Foreground() && !WindowInForeground())
            return DIERR_OTHERAPPHASPRIO;
        if (!Attached())
            return DIERR_UNPLUGGED;
        if (acquired_)
            return DI_NOEFFECT;
        acquired_ = true;
        return DI_OK;
    }
    HRESULT Unacquire() override
    {
        if (!acquired_)
            return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

protected:
    virtual DWORD DataSize() const = 0;
    virtual bool Attached() { return true; }
    bool Foreground() const { return (cooperation_ & DISCL_FOREGROUND) != 0; }
    // DI_OK when the device may be read now; losing the foreground or the
    // device drops the acquisition, as the original platform does.
    HRESULT Readable()
    {
        if (!acquired_)
            return DIERR_NOTACQUIRED;
        if ((Foreground() && !WindowInForeground()) || !Attached()) {
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

private:
    DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool formatSet_ = false;
    bool acquired_ = false;
};

class SdlKeyboard : public SdlDevice {
public:
    HRESULT GetCapabilities(DIDEVCAPS* caps) override
    {
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = DI8DEVTYPE_KEYBOARD;
        caps->dwButtons = 128;
        return DI_OK;
    }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return DI_OK; }
    HRESULT GetProperty(REFGUID, DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT SetProperty(REFGUID, const DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT Poll() override { return DI_NOEFFECT; }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        if (size != 256 || data == nullptr)
            return DIERR_INVALIDPARAM;
        const HRESULT hr = Readable();
        if (hr != DI_OK)
            return hr;
        BYTE* keys = static_cast<BYTE*>(data);
        std::memset(keys, 0, 256);
        if (activeScript != nullptr) {
            activeScript->FillKeyboard(presentedFrame, keys);
            RecordKeys(keys);
            return DI_OK;
        }
        int count = 0;
        const Uint8* down = SDL_GetKeyboardState(&count);
        for (int sc = 0; sc < count; ++sc) {
            if (!down[sc])
                continue;
            const unsigned char dik = SdlScancodeToDik(static_cast<SDL_Scancode>(sc));
            if (dik != 0)
                keys[dik] = 0x80;
        }
        RecordKeys(keys);
        return DI_OK;
    }

protected:
    DWORD DataSize() const override { return 256; }
};

// Scales an SDL axis value (-32768..32767) into [lo, hi].
LONG ScaleAxis(int value, LONG lo, LONG hi)
{
    const double t = (static_cast<double>(value) + 32768.0) / 65535.0;
    const double scaled = lo + t * (static_cast<double>(hi) - lo);
    return static_cast<LONG>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

class SdlPad : public SdlDevice {
public:
    explicit SdlPad(int index)
    {
        if (SDL_IsGameController(index))
            controller_ = SDL_GameControllerOpen(index);
        joystick_ = controller_ != nullptr ? SDL_GameControllerGetJoystick(controller_) : SDL_JoystickOpen(index);
        for (auto& r : ranges_)
            r = {0, 65535};
    }
    bool Opened() const { return joystick_ != nullptr; }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override
    {
        if (caps == nullptr)
            return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED | DIDC_POLLEDDEVICE;
        caps->dwDevType = DI8DEVTYPE_GAMEPAD;
        caps->dwAxes = static_cast<DWORD>(AxisCount());
        caps->dwButtons = static_cast<DWORD>(ButtonCount());
        caps->dwPOVs = controller_ != nullptr || SDL_JoystickNumHats(joystick_) > 0 ? 1 : 0;
        return DI_OK;
    }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override
    {
        if (callback == nullptr)
            return DIERR_INVALIDPARAM;
        if (flags != DIDFT_ALL && (flags & DIDFT_AXIS) == 0)
            return DI_OK;
        for (int i = 0; i < AxisCount(); ++i) {
            DIDEVICEOBJECTINSTANCEA object{};
            object.dwSize = sizeof object;
            object.guidType = *kAxisGuids[i];
            object.dwOfs = kAxisOffsets[i];
            object.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i);
            if (callback(&object, ref) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    HRESULT GetProperty(REFGUID prop, DIPROPHEADER* header) override
    {
        const int axis = prop == DIPROP_RANGE ? AxisFor(header) : -1;
        if (axis < 0)
            return DIERR_OBJECTNOTFOUND;
        DIPROPRANGE* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->lMin = ranges_[axis].first;
        range->lMax = ranges_[axis].second;
        return DI_OK;
    }
    HRESULT SetProperty(REFGUID prop, const DIPROPHEADER* header) override
    {
        if (prop != DIPROP_RANGE || header == nullptr || header->dwSize != sizeof(DIPROPRANGE))
            return DIERR_UNSUPPORTED;
        const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin >= range->lMax)
            return DIERR_INVALIDPARAM;
        if (header->dwHow == DIPH_DEVICE) {
            for (auto& r : ranges_)
                r = {range->lMin, range->lMax};
            return DI_OK;
        }
        const int axis = AxisFor(header);
        if (axis < 0)
            return DIERR_OBJECTNOTFOUND;
        ranges_[axis] = {range->lMin, range->lMax};
        return DI_OK;
    }
    HRESULT Poll() override
    {
        const HRESULT hr = Readable();
        if (hr != DI_OK)
            return hr;
        SDL_JoystickUpdate();
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        if (size != sizeof(DIJOYSTATE2) || data == nullptr)
            return DIERR_INVALIDPARAM;
        const HRESULT hr = Readable();
        if (hr != DI_OK)
            return hr;
        DIJOYSTATE2 state{};
        for (DWORD& pov : state.rgdwPOV)
            pov = 0xFFFFFFFF;
        if (controller_ != nullptr)
            ReadController(&state);
        else
            ReadJoystick(&state);
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }

protected:
    ~SdlPad() override
    {
        if (controller_ != nullptr)
            SDL_GameControllerClose(controller_);
        else if (joystick_ != nullptr)
            SDL_JoystickClose(joystick_);
    }
    DWORD DataSize() const override { return sizeof(DIJOYSTATE2); }
    bool Attached() override { return joystick_ != nullptr && SDL_JoystickGetAttached(joystick_); }

private:
    int AxisCount() const
    {
        if (controller_ != nullptr)
            return 6;
        const int n = SDL_JoystickNumAxes(joystick_);
        return n < kAxisSlots ? (n < 0 ? 0 : n) : kAxisSlots;
    }
    int ButtonCount() const
    {
        if (controller_ != nullptr)
            return SDL_CONTROLLER_BUTTON_MAX;
        const int n = SDL_JoystickNumButtons(joystick_);
        return n < 128 ? (n < 0 ? 0 : n) : 128;
    }
    int AxisFor(const DIPROPHEADER* header) const
    {
        if (header == nullptr)
            return -1;
        for (int i = 0; i < AxisCount(); ++i) {
            if (header->dwHow == DIPH_BYID && header->dwObj == (DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i)))
                return i;
            if (header->dwHow == DIPH_BYOFFSET && header->dwObj == kAxisOffsets[i])
                return i;
        }
        return -1;
    }
    LONG* AxisField(DIJOYSTATE2* s, int i) const
    {
        LONG* fields[kAxisSlots] = {&s->lX, &s->lY, &s->lZ, &s->lRx, &s->lRy, &s->lRz, &s->rglSlider[0], &s->rglSlider[1]};
        return fields[i];
    }
    LONG Scale(int axis, int value) const { return ScaleAxis(value, ranges_[axis].first, ranges_[axis].second); }

    // A digital cross pushes X and Y to the ends of their ranges.
    void ApplyCross(DIJOYSTATE2* s, bool left, bool right, bool up, bool down) const
    {
        if (left)
            s->lX = ranges_[0].first;
        if (right)
            s->lX = ranges_[0].second;
        if (up)
            s->lY = ranges_[1].first;
        if (down)
            s->lY = ranges_[1].second;
        s->rgdwPOV[0] = CrossToPov(left, right, up, down);
    }
    static DWORD CrossToPov(bool left, bool right, bool up, bool down)
    {
        const int dx = (right ? 1 : 0) - (left ? 1 : 0);
        const int dy = (down ? 1 : 0) - (up ? 1 : 0);
        if (dx == 0 && dy == 0)
            return 0xFFFFFFFF;
        static const DWORD kPov[3][3] = {{31500, 0, 4500}, {27000, 0xFFFFFFFF, 9000}, {22500, 18000, 13500}};
        return kPov[dy + 1][dx + 1];
    }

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
            *AxisField(s, i) = Scale(i, value);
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
            *AxisField(s, i) = i < AxisCount() ? Scale(i, SDL_JoystickGetAxis(joystick_, i)) : Scale(i, 0);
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
    std::pair<LONG, LONG> ranges_[kAxisSlots];
};

class SdlDirectInput : public ComObject<IDirectInput8A> {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, LPUNKNOWN) override
    {
        if (device == nullptr)
            return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (guid == GUID_SysKeyboard) {
            *device = new SdlKeyboard;
            return DI_OK;
        }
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

    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD) override
    {
        if (callback == nullptr)
            return DIERR_INVALIDPARAM;
        if (devType != DI8DEVCLASS_GAMECTRL && devType != DI8DEVCLASS_ALL)
            return DI_OK;
        if (!InitControllers())
            return DI_OK;
        SDL_JoystickUpdate();
        // Indices may shift if a pad is plugged in meanwhile: take the list first.
        std::vector<SDL_JoystickID> ids;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            ids.push_back(SDL_JoystickGetDeviceInstanceID(i));
        for (SDL_JoystickID id : ids) {
            const int index = PadIndexFromGuid(PadGuid(id));
            if (index < 0)
                continue;
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = PadGuid(id);
            const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(index);
            std::memcpy(&instance.guidProduct, product.data, sizeof instance.guidProduct);
            instance.dwDevType = DI8DEVTYPE_GAMEPAD;
            const char* name = SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index)
                                                           : SDL_JoystickNameForIndex(index);
            snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "%s", name != nullptr ? name : "");
            snprintf(instance.tszProductName, sizeof instance.tszProductName, "%s", name != nullptr ? name : "");
            if (callback(&instance, ref) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
};

} // namespace

bool InputScriptsFromEnvironment()
{
    if (const char* path = getenv("QUILZOLD_SCRIPT"); path != nullptr && *path != '\0') {
        static InputScript script;
        std::string error;
        if (!script.Load(path, &error)) {
            fprintf(stderr, "quilzold: QUILZOLD_SCRIPT %s\n", error.c_str());
            return false;
        }
        activeScript = &script;
    }
    if (const char* path = getenv("QUILZOLD_RECORD"); path != nullptr && *path != '\0') {
        static KeyboardRecording recording;
        if (!recording.recorder.Open(path)) {
            fprintf(stderr, "quilzold: QUILZOLD_RECORD %s: %s\n", path, strerror(errno));
            return false;
        }
        activeRecording = &recording;
    }
    return true;
}

uint32_t PresentedFrame()
{
    return presentedFrame;
}

void InputFramePresented()
{
    if (activeRecording != nullptr) {
        activeRecording->recorder.Frame(presentedFrame, activeRecording->keys);
        activeRecording->keys = 0;
    }
    presentedFrame += 1;
}

void InputScriptsClose()
{
    if (activeRecording != nullptr)
        activeRecording->recorder.Close();
}

} // namespace sdlplat

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN)
{
    if (out == nullptr)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (iid != IID_IDirectInput8A)
        return E_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new sdlplat::SdlDirectInput);
    return DI_OK;
}
