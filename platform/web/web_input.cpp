// DirectInput 8 in a web page: the keyboard state from the page's key events
// (or from an input script the page was given), controllers from the Gamepad
// API. Pads with the standard mapping report their buttons in the order the
// desktop backend's controllers do (bottom, right, left, top face button,
// back, guide, start, sticks, shoulders, cross), so key.ini means the same.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dinput8.h"
#include "input_script.h"
#include "platform_common.h"
#include "web_internal.h"

// The page's ?script= text (a malloc'd copy), or null.
EM_JS(char*, qz_script_text, (), {
    var text = Module.qzScriptText;
    if (typeof text !== 'string')
        return 0;
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

namespace webplat {

namespace {

InputScript* activeScript;
uint32_t presentedFrame = 1;

constexpr int kAxisSlots = 8; // X Y Z Rx Ry Rz and two sliders
const GUID* const kAxisGuids[kAxisSlots] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                            &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
const DWORD kAxisOffsets[kAxisSlots] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                        DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};

// Standard-mapping button numbers in the desktop controllers' order.
constexpr int kStandardButtons[15] = {0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15};
constexpr int kPadButtons = 15;

bool WindowInForeground()
{
    const Window* w = MainWindow();
    return w == nullptr || w->focused;
}

bool ReadPad(int index, EmscriptenGamepadEvent* state)
{
    return index >= 0 && emscripten_get_gamepad_status(index, state) == EMSCRIPTEN_RESULT_SUCCESS &&
           state->connected;
}

// Controller instance GUIDs carry the Gamepad API's index.
GUID PadGuid(int index)
{
    GUID g = GUID_Joystick;
    g.Data4[3] = 0x80;
    std::memcpy(&g.Data4[4], &index, sizeof index);
    return g;
}

int PadIndexFromGuid(const GUID& guid)
{
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i)
        if (PadGuid(i) == guid)
            return i;
    return -1;
}

class WebInputDevice : public ComObject<IDirectInputDevice8A> {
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

class WebKeyboard : public WebInputDevice {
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
        // A scripted game reads its script whatever the page's focus.
        if (activeScript != nullptr) {
            std::memset(data, 0, 256);
            activeScript->FillKeyboard(presentedFrame, static_cast<unsigned char*>(data));
            return DI_OK;
        }
        const HRESULT hr = Readable();
        if (hr != DI_OK)
            return hr;
        std::memcpy(data, KeyboardState(), 256);
        return DI_OK;
    }

protected:
    DWORD DataSize() const override { return 256; }
};

LONG ScaleAxis(double value, LONG lo, LONG hi)
{
    // -1..1 onto [lo, hi], as the desktop scales -32768..32767.
    const double t = (value < -1 ? -1 : value > 1 ? 1 : value) * 0.5 + 0.5;
    const double scaled = lo + t * (static_cast<double>(hi) - lo);
    return static_cast<LONG>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

class WebPad : public WebInputDevice {
public:
    explicit WebPad(int index) : index_(index)
    {
        for (auto& r : ranges_)
            r = {0, 65535};
        EmscriptenGamepadEvent state;
        standard_ = ReadPad(index, &state) && std::strcmp(state.mapping, "standard") == 0;
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override
    {
        if (caps == nullptr)
            return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED | DIDC_POLLEDDEVICE;
        caps->dwDevType = DI8DEVTYPE_GAMEPAD;
        caps->dwAxes = static_cast<DWORD>(AxisCount());
        caps->dwButtons = static_cast<DWORD>(standard_ ? kPadButtons : RawButtons());
        caps->dwPOVs = standard_ ? 1 : 0;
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
        emscripten_sample_gamepad_data();
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        if (size != sizeof(DIJOYSTATE2) || data == nullptr)
            return DIERR_INVALIDPARAM;
        const HRESULT hr = Readable();
        if (hr != DI_OK)
            return hr;
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index_, &pad))
            return DIERR_INPUTLOST;
        DIJOYSTATE2 state{};
        for (DWORD& pov : state.rgdwPOV)
            pov = 0xFFFFFFFF;
        if (standard_)
            ReadStandard(pad, &state);
        else
            ReadRaw(pad, &state);
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }

protected:
    DWORD DataSize() const override { return sizeof(DIJOYSTATE2); }
    bool Attached() override
    {
        EmscriptenGamepadEvent pad;
        return ReadPad(index_, &pad);
    }

private:
    int AxisCount() const
    {
        if (standard_)
            return 6;
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index_, &pad))
            return 0;
        return pad.numAxes < kAxisSlots ? pad.numAxes : kAxisSlots;
    }
    int RawButtons() const
    {
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index_, &pad))
            return 0;
        return pad.numButtons < 64 ? pad.numButtons : 64;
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
    static LONG* AxisField(DIJOYSTATE2* s, int i)
    {
        LONG* fields[kAxisSlots] = {&s->lX, &s->lY, &s->lZ, &s->lRx, &s->lRy, &s->lRz, &s->rglSlider[0], &s->rglSlider[1]};
        return fields[i];
    }
    LONG Scale(int axis, double value) const { return ScaleAxis(value, ranges_[axis].first, ranges_[axis].second); }

    static DWORD CrossToPov(bool left, bool right, bool up, bool down)
    {
        const int dx = (right ? 1 : 0) - (left ? 1 : 0);
        const int dy = (down ? 1 : 0) - (up ? 1 : 0);
        if (dx == 0 && dy == 0)
            return 0xFFFFFFFF;
        static const DWORD kPov[3][3] = {{31500, 0, 4500}, {27000, 0xFFFFFFFF, 9000}, {22500, 18000, 13500}};
        return kPov[dy + 1][dx + 1];
    }

    void ReadStandard(const EmscriptenGamepadEvent& pad, DIJOYSTATE2* s) const
    {
        auto axis = [&](int i) { return i < pad.numAxes ? pad.axis[i] : 0.0; };
        auto pressed = [&](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
        // Triggers rest at 0: their 0..1 covers the whole range.
        auto trigger = [&](int b) { return (b < pad.numButtons ? pad.analogButton[b] : 0.0) * 2 - 1; };
        const double values[6] = {axis(0), axis(1), trigger(6), axis(2), axis(3), trigger(7)};
        for (int i = 0; i < 6; ++i)
            *AxisField(s, i) = Scale(i, values[i]);
        for (int b = 0; b < kPadButtons; ++b)
            if (pressed(kStandardButtons[b]))
                s->rgbButtons[b] = 0x80;
        const bool up = pressed(12), down = pressed(13), left = pressed(14), right = pressed(15);
        // The cross pushes X and Y to the ends of their ranges, as a stick would.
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

    void ReadRaw(const EmscriptenGamepadEvent& pad, DIJOYSTATE2* s) const
    {
        for (int i = 0; i < kAxisSlots; ++i)
            *AxisField(s, i) = Scale(i, i < pad.numAxes ? pad.axis[i] : 0.0);
        for (int b = 0; b < pad.numButtons && b < 64; ++b)
            if (pad.digitalButton[b])
                s->rgbButtons[b] = 0x80;
    }

    int index_;
    bool standard_ = false;
    std::pair<LONG, LONG> ranges_[kAxisSlots];
};

class WebDirectInput : public ComObject<IDirectInput8A> {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, LPUNKNOWN) override
    {
        if (device == nullptr)
            return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (guid == GUID_SysKeyboard) {
            *device = new WebKeyboard;
            return DI_OK;
        }
        emscripten_sample_gamepad_data();
        const int index = PadIndexFromGuid(guid);
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index, &pad))
            return DIERR_DEVICENOTREG;
        *device = new WebPad(index);
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD) override
    {
        if (callback == nullptr)
            return DIERR_INVALIDPARAM;
        if (devType != DI8DEVCLASS_GAMECTRL && devType != DI8DEVCLASS_ALL)
            return DI_OK;
        // The Gamepad API lists pads only after one of them has been touched.
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
            return DI_OK;
        const int count = emscripten_get_num_gamepads();
        for (int i = 0; i < count; ++i) {
            EmscriptenGamepadEvent pad;
            if (!ReadPad(i, &pad))
                continue;
            DIDEVICEINSTANCEA instance{};
            instance.dwSize = sizeof instance;
            instance.guidInstance = PadGuid(i);
            instance.guidProduct = GUID_Joystick;
            instance.dwDevType = DI8DEVTYPE_GAMEPAD;
            snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "%s", pad.id);
            snprintf(instance.tszProductName, sizeof instance.tszProductName, "%s", pad.id);
            if (callback(&instance, ref) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
};

} // namespace

bool InputScriptFromPage()
{
    char* text = qz_script_text();
    if (text == nullptr)
        return true;
    static InputScript script;
    std::string error;
    const bool ok = script.Parse(text, &error);
    std::free(text);
    if (!ok) {
        fprintf(stderr, "quilzold: script %s\n", error.c_str());
        return false;
    }
    activeScript = &script;
    return true;
}

uint32_t PresentedFrame() { return presentedFrame; }
void InputFramePresented() { presentedFrame += 1; }

} // namespace webplat

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN)
{
    if (out == nullptr)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (iid != IID_IDirectInput8A)
        return E_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new webplat::WebDirectInput);
    return DI_OK;
}
