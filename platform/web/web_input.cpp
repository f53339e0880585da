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
#include "input_devices.h"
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

using qzplat::PadDevice;

qzplat::ScriptedKeys scriptedKeys;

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
    return qzplat::PadInstanceGuid(index);
}

int PadIndexFromGuid(const GUID& guid)
{
    return qzplat::PadIndexOf(guid, emscripten_get_num_gamepads(), [](int index) { return index; });
}

// The keys from the page's key events. A scripted game reads its script
// whatever the page's focus.
class WebKeyboard : public qzplat::KeyboardDevice {
public:
    WebKeyboard() : KeyboardDevice(WindowInForeground, scriptedKeys, qzplat::ScriptReading::Always) {}

protected:
    void ReadKeys(unsigned char keys[256]) override { std::memcpy(keys, KeyboardState(), 256); }
};

// Where a Gamepad API axis value (-1..1) lies on its travel, as the desktop
// places -32768..32767.
double AxisPosition(double value)
{
    return (value < -1 ? -1 : value > 1 ? 1 : value) * 0.5 + 0.5;
}

class WebPad : public PadDevice {
public:
    explicit WebPad(int index) : PadDevice(WindowInForeground), index_(index)
    {
        EmscriptenGamepadEvent state;
        standard_ = ReadPad(index, &state) && std::strcmp(state.mapping, "standard") == 0;
    }

protected:
    bool Attached() override
    {
        EmscriptenGamepadEvent pad;
        return ReadPad(index_, &pad);
    }
    int AxisCount() const override
    {
        if (standard_)
            return 6;
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index_, &pad))
            return 0;
        return pad.numAxes < kAxisSlots ? pad.numAxes : kAxisSlots;
    }
    int ButtonCount() const override { return standard_ ? kPadButtons : RawButtons(); }
    DWORD PovCount() const override { return standard_ ? 1 : 0; }
    void Sample() override { emscripten_sample_gamepad_data(); }
    HRESULT ReadState(DIJOYSTATE2* s) override
    {
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index_, &pad))
            return DIERR_INPUTLOST;
        if (standard_)
            ReadStandard(pad, s);
        else
            ReadRaw(pad, s);
        return DI_OK;
    }

private:
    int RawButtons() const
    {
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index_, &pad))
            return 0;
        return pad.numButtons < 64 ? pad.numButtons : 64;
    }

    void ReadStandard(const EmscriptenGamepadEvent& pad, DIJOYSTATE2* s) const
    {
        auto axis = [&](int i) { return i < pad.numAxes ? pad.axis[i] : 0.0; };
        auto pressed = [&](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
        // Triggers rest at 0: their 0..1 covers the whole range.
        auto trigger = [&](int b) { return (b < pad.numButtons ? pad.analogButton[b] : 0.0) * 2 - 1; };
        const double values[6] = {axis(0), axis(1), trigger(6), axis(2), axis(3), trigger(7)};
        for (int i = 0; i < 6; ++i)
            *AxisField(s, i) = AxisValue(i, AxisPosition(values[i]));
        for (int b = 0; b < kPadButtons; ++b)
            if (pressed(kStandardButtons[b]))
                s->rgbButtons[b] = 0x80;
        // The cross pushes X and Y to the ends of their ranges, as a stick would.
        ApplyCross(s, pressed(14), pressed(15), pressed(12), pressed(13));
    }

    void ReadRaw(const EmscriptenGamepadEvent& pad, DIJOYSTATE2* s) const
    {
        for (int i = 0; i < kAxisSlots; ++i)
            *AxisField(s, i) = AxisValue(i, AxisPosition(i < pad.numAxes ? pad.axis[i] : 0.0));
        for (int b = 0; b < pad.numButtons && b < 64; ++b)
            if (pad.digitalButton[b])
                s->rgbButtons[b] = 0x80;
    }

    int index_;
    bool standard_ = false;
};

class WebDirectInput : public qzplat::DirectInputBase {
protected:
    HRESULT CreateKeyboard(IDirectInputDevice8A** device) override
    {
        *device = new WebKeyboard;
        return DI_OK;
    }
    HRESULT CreatePad(REFGUID guid, IDirectInputDevice8A** device) override
    {
        emscripten_sample_gamepad_data();
        const int index = PadIndexFromGuid(guid);
        EmscriptenGamepadEvent pad;
        if (!ReadPad(index, &pad))
            return DIERR_DEVICENOTREG;
        *device = new WebPad(index);
        return DI_OK;
    }
    void EnumPads(LPDIENUMDEVICESCALLBACKA callback, LPVOID ref) override
    {
        // A watched game is played by its file alone.
        if (replayWatch != nullptr)
            return;
        // The Gamepad API lists pads only after one of them has been touched.
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
            return;
        const int count = emscripten_get_num_gamepads();
        for (int i = 0; i < count; ++i) {
            EmscriptenGamepadEvent pad;
            if (!ReadPad(i, &pad))
                continue;
            if (!OfferPad(callback, ref, PadGuid(i), GUID_Joystick, pad.id))
                break;
        }
    }
};

} // namespace

bool InputScriptFromPage()
{
    char* text = qz_script_text();
    if (text == nullptr)
        return true;
    std::string error;
    const bool ok = scriptedKeys.ParseScript(text, &error);
    std::free(text);
    if (!ok) {
        fprintf(stderr, "quilzold: script %s\n", error.c_str());
        return false;
    }
    return true;
}

uint32_t PresentedFrame() { return scriptedKeys.Frame(); }

void InputFramePresented()
{
    // The watch over, the game closes as the player would close it.
    if (scriptedKeys.FramePresented())
        Enqueue(WM_CLOSE, 0, 0);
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

} // namespace webplat

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN)
{
    return qzplat::NewDirectInput<webplat::WebDirectInput>(version, iid, out);
}
