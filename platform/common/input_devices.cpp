// DirectInput pieces the real backends share (see input_devices.h).
#include "input_devices.h"

#include <cstdio>
#include <cstring>

namespace qzplat {

namespace {

// Axis slot i's object type as EnumObjects reports it; both sliders share GUID_Slider and differ
// only by their offset in kAxisOffsets, whose order matches AxisField's fields.
const GUID* const kAxisGuids[PadDevice::kAxisSlots] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                                       &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
const DWORD kAxisOffsets[PadDevice::kAxisSlots] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                                   DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};

// The hat value for a digital cross, in hundredths of a degree clockwise from up; opposite
// directions cancel. For example, right and down give dx 1 and dy 1, so kPov[2][2], which is
// 13500.
DWORD CrossToPov(bool left, bool right, bool up, bool down)
{
    const int dx = (right ? 1 : 0) - (left ? 1 : 0);
    const int dy = (down ? 1 : 0) - (up ? 1 : 0);
    if (dx == 0 && dy == 0)
        return 0xFFFFFFFF;
    static const DWORD kPov[3][3] = {{31500, 0, 4500}, {27000, 0xFFFFFFFF, 9000}, {22500, 18000, 13500}};
    return kPov[dy + 1][dx + 1];
}

} // namespace

// ---- Acquisition ----

HRESULT InputDevice::SetCooperativeLevel(HWND, DWORD flags)
{
    // Only the flags are kept, for Foreground; the window handle plays no part.
    cooperation_ = flags;
    return DI_OK;
}

HRESULT InputDevice::SetDataFormat(LPCDIDATAFORMAT format)
{
    // Only the size is checked: it must equal the device's DataSize, 256 for the keyboard and
    // sizeof(DIJOYSTATE2) for a pad.
    if (format == nullptr || format->dwDataSize != DataSize())
        return DIERR_INVALIDPARAM;
    formatSet_ = true;
    return DI_OK;
}

HRESULT InputDevice::Acquire()
{
    // Checked in this order, so a device with no format fails as invalid before focus or
    // attachment is looked at; a second Acquire answers DI_NOEFFECT and leaves it acquired.
    if (!formatSet_)
        return DIERR_INVALIDPARAM;
    if (Foreground() && !inForeground_())
        return DIERR_OTHERAPPHASPRIO;
    if (!Attached())
        return DIERR_UNPLUGGED;
    if (acquired_)
        return DI_NOEFFECT;
    acquired_ = true;
    return DI_OK;
}

HRESULT InputDevice::Unacquire()
{
    if (!acquired_)
        return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
}

HRESULT InputDevice::Readable()
{
    if (!acquired_)
        return DIERR_NOTACQUIRED;
    // Losing the foreground or the device drops the acquisition, so every later read answers
    // DIERR_NOTACQUIRED until the game acquires again.
    if ((Foreground() && !inForeground_()) || !Attached()) {
        acquired_ = false;
        return DIERR_INPUTLOST;
    }
    return DI_OK;
}

// ---- The keyboard ----

bool ScriptedKeys::LoadScript(const char* path, std::string* error)
{
    // A failed load leaves scripted_ false, and the keyboard then reports the real keys.
    scripted_ = script_.Load(path, error);
    return scripted_;
}

bool ScriptedKeys::ParseScript(const std::string& text, std::string* error)
{
    scripted_ = script_.Parse(text, error);
    return scripted_;
}

bool ScriptedKeys::StartRecording(const char* path)
{
    recording_ = recorder_.Open(path);
    return recording_;
}

void ScriptedKeys::CloseRecording()
{
    if (recording_)
        recorder_.Close();
}

void ScriptedKeys::Read(const unsigned char keys[256])
{
    frameKeys_ = ScriptKeysOfKeyboard(keys);
    // Without bindings the keeper gets the same keys as the recording.
    keeperKeys_ = bindings_ != nullptr ? ReplayKeysOfKeyboard(keys, bindings_()) : frameKeys_;
}

bool ScriptedKeys::FramePresented()
{
    // Keys reach the keeper numbered from its base: KeepReplays at frame_ 5 sets the base to 4, so
    // frame 5 goes to the keeper as frame 1.
    if (recording_)
        recorder_.Frame(frame_, frameKeys_);
    if (keeper_ != nullptr)
        keeper_->Frame(frame_ - keeperBase_, keeperKeys_);
    // Cleared so that a frame that never reads the keyboard is recorded with no keys.
    frameKeys_ = keeperKeys_ = 0;
    const uint32_t presented = frame_;
    frame_ += 1;
    // watchOver_ makes the watch's end answer true once only; after it, no frame is passed to the
    // watch.
    if (watch_ == nullptr || watchOver_ || !watch_->Frame(presented))
        return false;
    watchOver_ = true;
    return true;
}

HRESULT KeyboardDevice::GetCapabilities(DIDEVCAPS* caps)
{
    caps->dwFlags = DIDC_ATTACHED;
    caps->dwDevType = DI8DEVTYPE_KEYBOARD;
    caps->dwButtons = 128;
    return DI_OK;
}

HRESULT KeyboardDevice::GetDeviceState(DWORD size, LPVOID data)
{
    if (size != 256 || data == nullptr)
        return DIERR_INVALIDPARAM;
    unsigned char* keys = static_cast<unsigned char*>(data);
    const bool scripted = scripted_.Scripted();
    // A script read Always skips the acquisition rules; otherwise an unreadable device fails
    // before the buffer is touched.
    if (!(scripted && reading_ == ScriptReading::Always)) {
        const HRESULT hr = Readable();
        if (hr != DI_OK)
            return hr;
    }
    std::memset(keys, 0, 256);
    if (scripted)
        scripted_.Fill(keys);
    else
        ReadKeys(keys);
    // Scripted or real, the reported bytes are kept for the recording and the keeper.
    scripted_.Read(keys);
    return DI_OK;
}

// ---- Controllers ----

PadDevice::PadDevice(ForegroundTest inForeground) : InputDevice(inForeground)
{
    // Every slot starts with the range 0 to 65535 until the game sets one.
    for (auto& r : ranges_)
        r = {0, 65535};
}

HRESULT PadDevice::GetCapabilities(DIDEVCAPS* caps)
{
    if (caps == nullptr)
        return DIERR_INVALIDPARAM;
    // Reported as polled, so the game calls Poll, which is where Sample takes a reading.
    caps->dwFlags = DIDC_ATTACHED | DIDC_POLLEDDEVICE;
    caps->dwDevType = DI8DEVTYPE_GAMEPAD;
    caps->dwAxes = static_cast<DWORD>(AxisCount());
    caps->dwButtons = static_cast<DWORD>(ButtonCount());
    caps->dwPOVs = PovCount();
    return DI_OK;
}

HRESULT PadDevice::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags)
{
    if (callback == nullptr)
        return DIERR_INVALIDPARAM;
    // Only axes are offered; a filter without DIDFT_AXIS enumerates nothing yet succeeds.
    if (flags != DIDFT_ALL && (flags & DIDFT_AXIS) == 0)
        return DI_OK;
    for (int i = 0; i < AxisCount(); ++i) {
        DIDEVICEOBJECTINSTANCEA object{};
        object.dwSize = sizeof object;
        object.guidType = *kAxisGuids[i];
        object.dwOfs = kAxisOffsets[i];
        // Instance i is the id that AxisFor matches for DIPH_BYID.
        object.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i);
        if (callback(&object, ref) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

HRESULT PadDevice::GetProperty(REFGUID prop, DIPROPHEADER* header)
{
    // Only DIPROP_RANGE on one axis that AxisFor finds is answered.
    const int axis = prop == DIPROP_RANGE ? AxisFor(header) : -1;
    if (axis < 0)
        return DIERR_OBJECTNOTFOUND;
    DIPROPRANGE* range = reinterpret_cast<DIPROPRANGE*>(header);
    range->lMin = ranges_[axis].first;
    range->lMax = ranges_[axis].second;
    return DI_OK;
}

HRESULT PadDevice::SetProperty(REFGUID prop, const DIPROPHEADER* header)
{
    if (prop != DIPROP_RANGE || header == nullptr || header->dwSize != sizeof(DIPROPRANGE))
        return DIERR_UNSUPPORTED;
    const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // An empty or reversed range is refused, and equal ends count as empty.
    if (range->lMin >= range->lMax)
        return DIERR_INVALIDPARAM;
    // DIPH_DEVICE sets all eight slots, those past AxisCount included.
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

HRESULT PadDevice::Poll()
{
    // Poll follows the same readability rule as GetDeviceState and samples only when that passes.
    const HRESULT hr = Readable();
    if (hr != DI_OK)
        return hr;
    Sample();
    return DI_OK;
}

HRESULT PadDevice::GetDeviceState(DWORD size, LPVOID data)
{
    if (size != sizeof(DIJOYSTATE2) || data == nullptr)
        return DIERR_INVALIDPARAM;
    HRESULT hr = Readable();
    if (hr != DI_OK)
        return hr;
    DIJOYSTATE2 state{};
    // Hats are centred first, so any hat ReadState leaves alone reads as centred; on error data is
    // left unwritten.
    for (DWORD& pov : state.rgdwPOV)
        pov = 0xFFFFFFFF;
    if ((hr = ReadState(&state)) != DI_OK)
        return hr;
    std::memcpy(data, &state, sizeof state);
    return DI_OK;
}

LONG* PadDevice::AxisField(DIJOYSTATE2* s, int i)
{
    LONG* fields[kAxisSlots] = {&s->lX, &s->lY, &s->lZ, &s->lRx, &s->lRy, &s->lRz, &s->rglSlider[0], &s->rglSlider[1]};
    return fields[i];
}

LONG PadDevice::AxisValue(int axis, double t) const
{
    const LONG lo = ranges_[axis].first, hi = ranges_[axis].second;
    // For example, with the range -1000 to 1000, a t of 0.25 gives -500; halves round away from
    // zero, so -2.5 becomes -3.
    const double scaled = lo + t * (static_cast<double>(hi) - lo);
    return static_cast<LONG>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

void PadDevice::ApplyCross(DIJOYSTATE2* s, bool left, bool right, bool up, bool down) const
{
    // With both left and right held, right wins by coming later; an axis with no direction keeps
    // whatever ReadState put there.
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

int PadDevice::AxisFor(const DIPROPHEADER* header) const
{
    if (header == nullptr)
        return -1;
    for (int i = 0; i < AxisCount(); ++i) {
        // Both ways of naming an axis stop at AxisCount, so slots the pad lacks are never found.
        if (header->dwHow == DIPH_BYID && header->dwObj == (DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i)))
            return i;
        if (header->dwHow == DIPH_BYOFFSET && header->dwObj == kAxisOffsets[i])
            return i;
    }
    return -1;
}

// ---- The DirectInput object ----

HRESULT DirectInputBase::CreateDevice(REFGUID guid, IDirectInputDevice8A** device, LPUNKNOWN)
{
    if (device == nullptr)
        return DIERR_INVALIDPARAM;
    *device = nullptr;
    // Any other GUID goes to CreatePad, which decides whether it names a controller.
    if (guid == GUID_SysKeyboard)
        return CreateKeyboard(device);
    return CreatePad(guid, device);
}

HRESULT DirectInputBase::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD)
{
    if (callback == nullptr)
        return DIERR_INVALIDPARAM;
    // Only the game-controller class or all classes lists pads; the keyboard is never offered
    // here.
    if (devType != DI8DEVCLASS_GAMECTRL && devType != DI8DEVCLASS_ALL)
        return DI_OK;
    EnumPads(callback, ref);
    return DI_OK;
}

bool DirectInputBase::OfferPad(LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, const GUID& instance,
                               const GUID& product, const char* name)
{
    DIDEVICEINSTANCEA offered{};
    offered.dwSize = sizeof offered;
    offered.guidInstance = instance;
    offered.guidProduct = product;
    offered.dwDevType = DI8DEVTYPE_GAMEPAD;
    // snprintf cuts a long name to fit the field and always ends it with a zero.
    snprintf(offered.tszInstanceName, sizeof offered.tszInstanceName, "%s", name);
    snprintf(offered.tszProductName, sizeof offered.tszProductName, "%s", name);
    return callback(&offered, ref) != DIENUM_STOP;
}

GUID PadInstanceGuid(int32_t id)
{
    // The backend's number sits in Data4 bytes 4 to 7 in memory order; PadIndexOf rebuilds this
    // GUID for each index to find a pad.
    GUID g = GUID_Joystick;
    g.Data4[3] = 0x80;
    std::memcpy(&g.Data4[4], &id, sizeof id);
    return g;
}

HRESULT CheckDirectInputCreate(DWORD version, REFIID iid, LPVOID* out)
{
    if (out == nullptr)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    // Only exactly DIRECTINPUT_VERSION and the ANSI interface are accepted, and *out stays null on
    // every refusal.
    if (version != DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (iid != IID_IDirectInput8A)
        return E_NOINTERFACE;
    return DI_OK;
}

} // namespace qzplat
