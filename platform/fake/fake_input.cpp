// The fake DirectInput: a keyboard whose key bytes the test sets and
// controllers that answer scripted states and failures.
#include "fake_input_audio.h"

#include <cstring>

#include "fake_audio_internal.h"
#include "fake_internal.h"
#include "input_devices.h"
#include "platform_common.h"

namespace fake {

namespace {

// Holds the records for the keyboard and controllers; devices read and write them here, so a test
// can inspect them and they outlive the device objects. ResetInputState replaces the whole config.
InputConfig inputConfig;
int liveInput = 0;

// Takes the next scripted result off the queue; an empty queue means DI_OK.
HRESULT Next(std::deque<HRESULT>& results)
{
    if (results.empty())
        return DI_OK;
    HRESULT hr = results.front();
    results.pop_front();
    return hr;
}

// What the keyboard and controller devices share: acquisition under
// foreground co-operation.
template <class Record>
class FakeDevice : public ComObject<IDirectInputDevice8A> {
public:
    FakeDevice() { ++liveInput; }
    ~FakeDevice() override { --liveInput; }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        // Stores the flags; Foreground reads them later to decide whether losing focus matters.
        Rec().cooperation = flags;
        return DI_OK;
    }
    HRESULT Unacquire() override
    {
        // Every call is counted; releasing a device that is not acquired gives DI_NOEFFECT.
        ++Rec().unacquireCalls;
        if (!Rec().acquired)
            return DI_NOEFFECT;
        Rec().acquired = false;
        return DI_OK;
    }

protected:
    // Each device class returns its own record in inputConfig.
    virtual Record& Rec() = 0;
    bool Foreground() { return (Rec().cooperation & DISCL_FOREGROUND) != 0; }
    // The checks run in a fixed order: a scripted failure (after counting the call), then a
    // missing data format, then a foreground device while the test has no focus, then an existing
    // acquisition, which gives DI_NOEFFECT. A scripted success value is not passed on.
    HRESULT AcquireWith(HRESULT scripted)
    {
        ++Rec().acquireCalls;
        if (FAILED(scripted))
            return scripted;
        if (!Rec().dataFormatSet)
            return DIERR_INVALIDPARAM;
        if (Foreground() && !inputConfig.foreground)
            return DIERR_OTHERAPPHASPRIO;
        if (Rec().acquired)
            return DI_NOEFFECT;
        Rec().acquired = true;
        return DI_OK;
    }
    // DI_OK when the device may be read now.
    HRESULT ReadableState()
    {
        // Reading a foreground device while the test has no focus drops its acquisition, so later
        // reads give DIERR_NOTACQUIRED until an Acquire succeeds.
        if (!Rec().acquired)
            return DIERR_NOTACQUIRED;
        if (Foreground() && !inputConfig.foreground) {
            Rec().acquired = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }
};

class FakeKeyboard : public FakeDevice<KeyboardRecord> {
public:
    ~FakeKeyboard() override { Log("Release keyboard"); }
    HRESULT GetCapabilities(DIDEVCAPS* caps) override
    {
        // The keyboard reports itself as a keyboard with 128 buttons and never fails.
        caps->dwDevType = DI8DEVTYPE_KEYBOARD;
        caps->dwButtons = 128;
        return DI_OK;
    }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return DI_OK; }
    HRESULT GetProperty(REFGUID, DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT SetProperty(REFGUID, const DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT Acquire() override { return AcquireWith(Next(inputConfig.keyboardAcquireResults)); }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        ++Rec().stateReads;
        HRESULT hr = Next(inputConfig.keyboardStateResults);
        // Only a scripted DIERR_INPUTLOST drops the acquisition; other scripted failures leave it
        // unchanged.
        if (FAILED(hr)) {
            if (hr == DIERR_INPUTLOST)
                Rec().acquired = false;
            return hr;
        }
        if ((hr = ReadableState()) != DI_OK)
            return hr;
        // The buffer must be exactly 256 bytes, one per key.
        if (size != 256 || data == nullptr)
            return DIERR_INVALIDPARAM;
        // Copies the test's key bytes, where PressKey sets 0x80 and ReleaseKey sets 0.
        std::memcpy(data, inputConfig.keys, 256);
        return DI_OK;
    }
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        if (format == nullptr || format->dwDataSize != 256)
            return DIERR_INVALIDPARAM;
        Rec().dataFormatSet = true;
        return DI_OK;
    }
    HRESULT Poll() override { return DI_NOEFFECT; }

protected:
    KeyboardRecord& Rec() override { return inputConfig.keyboard; }
};

// Axis types in enumeration order; at most six axes are offered, however many the controller
// claims.
const GUID* const kAxisGuids[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};

class FakePad : public FakeDevice<FakeController> {
public:
    explicit FakePad(size_t index) : index_(index) {}
    ~FakePad() override { Log("Release pad"); }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override
    {
        if (FAILED(Rec().capsResult))
            return Rec().capsResult;
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = DI8DEVTYPE_GAMEPAD;
        caps->dwAxes = Rec().axes;
        caps->dwButtons = Rec().buttons;
        return DI_OK;
    }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override
    {
        // Nothing is enumerated unless the flags are DIDFT_ALL or include DIDFT_AXIS.
        if (!(flags == DIDFT_ALL || (flags & DIDFT_AXIS)))
            return DI_OK;
        for (DWORD i = 0; i < Rec().axes && i < 6; ++i) {
            DIDEVICEOBJECTINSTANCEA object{};
            object.dwSize = sizeof object;
            object.guidType = *kAxisGuids[i];
            // Axes sit one LONG apart at the start of DIJOYSTATE2: axis 2 (Z) is at byte offset 8.
            object.dwOfs = static_cast<DWORD>(i * sizeof(LONG));
            object.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i);
            if (callback(&object, ref) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    HRESULT GetProperty(REFGUID, DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT SetProperty(REFGUID prop, const DIPROPHEADER* header) override
    {
        // Only DIPROP_RANGE with a full DIPROPRANGE header is accepted; the scripted failure is
        // checked after that.
        if (prop != DIPROP_RANGE || header == nullptr || header->dwSize != sizeof(DIPROPRANGE))
            return DIERR_INVALIDPARAM;
        if (FAILED(Rec().setPropertyResult))
            return Rec().setPropertyResult;
        const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // DIPH_DEVICE sets every axis. DIPH_BYID sets only the axis whose id matches. Any other
        // dwHow succeeds without changing anything.
        for (DWORD i = 0; i < Rec().axes; ++i)
            if (header->dwHow == DIPH_DEVICE ||
                (header->dwHow == DIPH_BYID && header->dwObj == (DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i))))
                Rec().ranges[i] = {range->lMin, range->lMax};
        return DI_OK;
    }
    // Lost input leaves the device unacquired, so it reads nothing until an
    // Acquire succeeds.
    HRESULT Acquire() override
    {
        // A lost controller fails without taking a scripted result from the queue, and losing
        // input drops the acquisition before AcquireWith runs.
        HRESULT hr = Rec().lost ? DIERR_INPUTLOST : Next(Rec().acquireResults);
        if (hr == DIERR_INPUTLOST)
            Rec().acquired = false;
        return AcquireWith(hr);
    }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        ++Rec().stateReads;
        // Unlike the keyboard, a scripted failure here is returned without touching the
        // acquisition.
        HRESULT hr = Next(Rec().stateResults);
        if (FAILED(hr))
            return hr;
        if ((hr = ReadableState()) != DI_OK)
            return hr;
        if (size != sizeof(DIJOYSTATE2) || data == nullptr)
            return DIERR_INVALIDPARAM;
        DIJOYSTATE2 state{};
        // The last queued state repeats: with {A, B}, reads give A, then B, then B again. An empty
        // queue gives an all-zero state.
        if (!Rec().states.empty()) {
            state = Rec().states.front();
            if (Rec().states.size() > 1)
                Rec().states.pop_front();
        }
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        // The scripted failure is checked before the format itself is validated.
        if (FAILED(Rec().dataFormatResult))
            return Rec().dataFormatResult;
        if (format == nullptr || format->dwDataSize != sizeof(DIJOYSTATE2))
            return DIERR_INVALIDPARAM;
        Rec().dataFormatSet = true;
        return DI_OK;
    }
    HRESULT Poll() override
    {
        ++Rec().pollCalls;
        // Counted like reads, and handled like Acquire when lost; after a success, the result
        // depends on whether the device may be read now.
        HRESULT hr = Rec().lost ? DIERR_INPUTLOST : Next(Rec().pollResults);
        if (hr == DIERR_INPUTLOST)
            Rec().acquired = false;
        if (FAILED(hr))
            return hr;
        return ReadableState();
    }

protected:
    // Indexes the shared controller list, so the pad follows its record even when the test changes
    // it.
    FakeController& Rec() override { return inputConfig.controllers[index_]; }

private:
    size_t index_;
};

// Controller instance GUIDs carry their index in the list.
GUID PadGuid(size_t index)
{
    // Index 0 gets 1 in the last GUID byte, so EnumPads and CreatePad give the same controller the
    // same GUID.
    GUID g = GUID_Joystick;
    g.Data4[7] = static_cast<BYTE>(index + 1);
    return g;
}

class FakeDirectInput : public qzplat::DirectInputBase {
public:
    FakeDirectInput() { ++liveInput; }
    ~FakeDirectInput() override { --liveInput; }

protected:
    HRESULT CreateKeyboard(IDirectInputDevice8A** device) override
    {
        if (inputConfig.noKeyboard)
            return DIERR_DEVICENOTREG;
        *device = new FakeKeyboard;
        return DI_OK;
    }
    HRESULT CreatePad(REFGUID guid, IDirectInputDevice8A** device) override
    {
        for (size_t i = 0; i < inputConfig.controllers.size(); ++i) {
            // Finds the controller whose index-derived GUID matches; an unknown GUID gives
            // DIERR_DEVICENOTREG.
            if (PadGuid(i) != guid)
                continue;
            FakeController& c = inputConfig.controllers[i];
            if (FAILED(c.createResult))
                return c.createResult;
            // Every creation marks the controller created and resets each axis range to 0..65535.
            c.created = true;
            c.ranges.assign(c.axes, {0, 65535});
            *device = new FakePad(i);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }
    void EnumPads(LPDIENUMDEVICESCALLBACKA callback, LPVOID ref) override
    {
        // Stops offering controllers as soon as OfferPad returns false.
        for (size_t i = 0; i < inputConfig.controllers.size(); ++i)
            if (!OfferPad(callback, ref, PadGuid(i), GUID_Joystick, inputConfig.controllers[i].name.c_str()))
                break;
    }
};

} // namespace

InputConfig& Input() { return inputConfig; }
// Masking keeps the index inside the 256-byte key array.
void PressKey(int dik) { inputConfig.keys[dik & 0xFF] = 0x80; }
void ReleaseKey(int dik) { inputConfig.keys[dik & 0xFF] = 0; }

// The returned reference is valid only until the next AddController, because emplace_back may move
// the vector's elements.
FakeController& AddController(const std::string& name)
{
    inputConfig.controllers.emplace_back();
    inputConfig.controllers.back().name = name;
    return inputConfig.controllers.back();
}

DIJOYSTATE2 PadState(LONG x, LONG y, std::initializer_list<int> buttonsDown)
{
    DIJOYSTATE2 s{};
    s.lX = x;
    s.lY = y;
    // Masking keeps button numbers within the 128 buttons of DIJOYSTATE2.
    for (int b : buttonsDown)
        s.rgbButtons[b & 0x7F] = 0x80;
    return s;
}

void SetForeground(bool foreground) { inputConfig.foreground = foreground; }
int LiveInputObjects() { return liveInput; }

void ResetInputState()
{
    // liveInput is not reset, so objects still alive across a reset stay counted.
    inputConfig = InputConfig{};
}

} // namespace fake

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN)
{
    // The shared version and interface checks run before the test's configured create failure.
    const HRESULT hr = qzplat::CheckDirectInputCreate(version, iid, out);
    if (hr != DI_OK)
        return hr;
    if (FAILED(fake::Input().createResult))
        return fake::Input().createResult;
    *out = static_cast<IDirectInput8A*>(new fake::FakeDirectInput);
    return DI_OK;
}
