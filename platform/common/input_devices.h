// DirectInput as the real backends give it: the rules of acquisition, the
// keyboard's 256 key bytes with an input script standing in for the player,
// and controllers whose axes the game gives ranges. What differs between the
// window systems (where key bytes and pad readings come from, when the window
// is in the foreground) is all a backend adds; the answers the game sees to
// every call stay the same on each of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "dinput8.h"
#include "input_script.h"
#include "platform_common.h"
#include "replay_keeper.h"
#include "replay_watch.h"

namespace qzplat {

// Whether the game's window counts as in the foreground now (the backend's
// idea of focus): foreground devices are only readable then.
using ForegroundTest = bool (*)();

// Acquisition under the co-operative level, the same for every device kind: a
// foreground device cannot be acquired in the background, and losing the
// foreground or the device drops an acquisition, as the original platform does.
class InputDevice : public ComObject<IDirectInputDevice8A> {
public:
    explicit InputDevice(ForegroundTest inForeground) : inForeground_(inForeground) {}

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;

protected:
    // The data size the device's format must have.
    virtual DWORD DataSize() const = 0;
    virtual bool Attached() { return true; }
    bool Foreground() const { return (cooperation_ & DISCL_FOREGROUND) != 0; }
    // DI_OK when the device may be read now.
    HRESULT Readable();

private:
    ForegroundTest inForeground_;
    DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool formatSet_ = false;
    bool acquired_ = false;
};

// The keyboard's stand-ins, counted by drawn frame: an input script whose keys
// the keyboard reports instead of the real ones, and a recording of the keys
// each drawn frame read, written as such a script.
class ScriptedKeys {
public:
    // The script to play (from a file, or from text); false with a message
    // when it has a bad line.
    bool LoadScript(const char* path, std::string* error);
    bool ParseScript(const std::string& text, std::string* error);
    // A recording to watch: its keys are played, and the watch is told of
    // each frame presented.
    void Watch(ReplayWatch* watch, const InputScript& script)
    {
        script_ = script;
        scripted_ = true;
        watch_ = watch;
    }
    // Starts a recording into path; false when it cannot be written.
    bool StartRecording(const char* path);
    void CloseRecording();
    // Every game frame's keys also go to the keeper of finished games (null:
    // none), its frames counted from 1 at the next Present.
    void KeepReplays(ReplayKeeper* keeper, GameKeyboardBindings (*bindings)() = nullptr)
    {
        keeper_ = keeper;
        keeperBase_ = frame_ - 1;
        bindings_ = bindings;
    }

    bool Scripted() const { return scripted_; }
    // The script's keys of the frame being drawn, as 0x80 bytes.
    void Fill(unsigned char keys[256]) const { script_.FillKeyboard(frame_, keys); }
    // What the keyboard reported during this frame (kept for the recording).
    void Read(const unsigned char keys[256]);

    // The number of the frame being drawn: 1 until the first Present.
    uint32_t Frame() const { return frame_; }
    // Called by every Present of a game frame: the recording gets the frame's
    // keys, the script moves on. True once, after the frame that ends a watch.
    bool FramePresented();

private:
    InputScript script_;
    bool scripted_ = false;
    InputRecorder recorder_;
    bool recording_ = false;
    ReplayKeeper* keeper_ = nullptr;
    uint32_t keeperBase_ = 0;
    // The game's keyboard bindings: the keeper gets the default keys they
    // stand for (null: the keys as they are).
    GameKeyboardBindings (*bindings_)() = nullptr;
    ScriptKeySet keeperKeys_ = 0;
    ScriptKeySet frameKeys_ = 0;
    uint32_t frame_ = 1;
    ReplayWatch* watch_ = nullptr;
    bool watchOver_ = false;
};

// Whether a scripted keyboard also needs the device's acquisition: on the
// desktop it answers as the real keyboard would, while a page's script plays
// whatever the page's focus.
enum class ScriptReading { WhenReadable, Always };

// The keyboard device: 256 bytes by DIK code, 0x80 for each key held.
class KeyboardDevice : public InputDevice {
public:
    KeyboardDevice(ForegroundTest inForeground, ScriptedKeys& scripted, ScriptReading reading)
        : InputDevice(inForeground), scripted_(scripted), reading_(reading)
    {
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return DI_OK; }
    HRESULT GetProperty(REFGUID, DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT SetProperty(REFGUID, const DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }
    HRESULT Poll() override { return DI_NOEFFECT; }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;

protected:
    DWORD DataSize() const override { return 256; }
    // Sets the bytes of the keys the player holds now (keys arrives cleared).
    virtual void ReadKeys(unsigned char keys[256]) = 0;

private:
    ScriptedKeys& scripted_;
    ScriptReading reading_;
};

// A controller: up to eight absolute axes (X Y Z Rx Ry Rz and two sliders),
// each with the range the game sets, buttons, and a point-of-view hat. A
// backend says what the pad has and reads it into a DIJOYSTATE2.
class PadDevice : public InputDevice {
public:
    static constexpr int kAxisSlots = 8;

    explicit PadDevice(ForegroundTest inForeground);

    HRESULT GetCapabilities(DIDEVCAPS* caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override;
    HRESULT GetProperty(REFGUID prop, DIPROPHEADER* header) override;
    HRESULT SetProperty(REFGUID prop, const DIPROPHEADER* header) override;
    HRESULT Poll() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;

protected:
    DWORD DataSize() const override { return sizeof(DIJOYSTATE2); }
    virtual int AxisCount() const = 0;
    virtual int ButtonCount() const = 0;
    virtual DWORD PovCount() const = 0;
    // Takes a fresh reading of the pad (Poll).
    virtual void Sample() = 0;
    // Fills s (cleared, hats centred); an error when the pad cannot be read.
    virtual HRESULT ReadState(DIJOYSTATE2* s) = 0;

    // Axis i's field of the state.
    static LONG* AxisField(DIJOYSTATE2* s, int i);
    // The value of axis i at position t of its travel (0 one end, 1 the other)
    // in the range the game set, rounded to the nearest.
    LONG AxisValue(int axis, double t) const;
    // A digital cross pushes X and Y to the ends of their ranges and sets the
    // first hat to its direction.
    void ApplyCross(DIJOYSTATE2* s, bool left, bool right, bool up, bool down) const;

private:
    int AxisFor(const DIPROPHEADER* header) const;

    std::pair<LONG, LONG> ranges_[kAxisSlots];
};

// The DirectInput object: the system keyboard and the controllers a backend
// finds, under the argument checks every backend makes.
class DirectInputBase : public ComObject<IDirectInput8A> {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, LPUNKNOWN) override;
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD) override;

protected:
    // One new device in *device (null on entry), or the error to answer.
    virtual HRESULT CreateKeyboard(IDirectInputDevice8A** device) = 0;
    virtual HRESULT CreatePad(REFGUID guid, IDirectInputDevice8A** device) = 0;
    // Offers each controller through OfferPad until it says stop.
    virtual void EnumPads(LPDIENUMDEVICESCALLBACKA callback, LPVOID ref) = 0;
    // Hands one controller to the game's callback; false when it wants no more.
    static bool OfferPad(LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, const GUID& instance, const GUID& product,
                         const char* name);
};

// A controller's instance GUID, carrying the backend's number for it.
GUID PadInstanceGuid(int32_t id);

// The index (0 to count - 1) of the controller with this instance GUID, where
// idOf(index) is the backend's number of the controller at an index; -1 when
// none has it.
template <class IdOf>
int PadIndexOf(const GUID& guid, int count, IdOf idOf)
{
    for (int i = 0; i < count; ++i)
        if (PadInstanceGuid(idOf(i)) == guid)
            return i;
    return -1;
}

// The checks of DirectInput8Create: DI_OK when a DirectInput object may be
// handed out (*out is null until then).
HRESULT CheckDirectInputCreate(DWORD version, REFIID iid, LPVOID* out);

// DirectInput8Create of a backend whose DirectInput object is a DirectInput.
template <class DirectInput>
HRESULT NewDirectInput(DWORD version, REFIID iid, LPVOID* out)
{
    const HRESULT hr = CheckDirectInputCreate(version, iid, out);
    if (hr != DI_OK)
        return hr;
    *out = static_cast<IDirectInput8A*>(new DirectInput);
    return DI_OK;
}

} // namespace qzplat
