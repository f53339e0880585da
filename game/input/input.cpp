// The input devices: set-up, the keyboard and controller readers with their
// edge latches, activation and release.
#include "input/input.h"

#include <cstring>

#include "dinput8.h"
#include "shell/main.h"

namespace {

// EnumAxisCallback gives every axis the range -1000..1000, so kAxisThreshold is half of a full
// deflection.
constexpr int kAxisLimit = 1000;
// A stick must pass this to count as a direction (the dead zone is inclusive).
constexpr int kAxisThreshold = 500;
// A controller that keeps answering "input lost" must not hang a frame.
constexpr int kReacquireTries = 3;
// Foreground access gives data only while the window is in front, which is why InputActivate
// acquires again on activation.
constexpr DWORD kCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

IDirectInput8* keyboardInput;
IDirectInputDevice8* keyboard;
IDirectInput8* padInput;
IDirectInputDevice8* pads[2];
bool windowActive = true;
// Push edges: [button][set], one table per reader, so a button held on both
// the keyboard and a controller still gives each its own edge.
BYTE keyboardLatch[4][2];
BYTE padLatch[4][2];

HRESULT CreateInput(IDirectInput8** input)
{
    return DirectInput8Create(instanceHandle, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(input),
                              nullptr);
}

void KeyboardInit(HWND hwnd)
{
    if (FAILED(CreateInput(&keyboardInput)))
        return;
    if (FAILED(keyboardInput->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr)))
        return;
    if (FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard)))
        return;
    if (FAILED(keyboard->SetCooperativeLevel(hwnd, kCooperation)))
        return;
    keyboard->Acquire();
}

BOOL CALLBACK EnumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID)
{
    // The first controller found takes slot 0 and the next one slot 1; a device that cannot be
    // created or describe itself is released and takes no slot.
    const int slot = pads[0] == nullptr ? 0 : 1;
    IDirectInputDevice8* device = nullptr;
    if (FAILED(padInput->CreateDevice(instance->guidInstance, &device, nullptr)))
        return DIENUM_CONTINUE;
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    if (FAILED(device->GetCapabilities(&caps))) {
        device->Release();
        return DIENUM_CONTINUE;
    }
    pads[slot] = device;
    // Enumeration stops once the second slot is filled, so at most two controllers are used.
    return slot == 0 ? DIENUM_CONTINUE : DIENUM_STOP;
}

BOOL CALLBACK EnumAxisCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref)
{
    IDirectInputDevice8* device = static_cast<IDirectInputDevice8*>(ref);
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -kAxisLimit;
    range.lMax = kAxisLimit;
    // A failed range stops the enumeration, and the axes after it keep the range their driver
    // gives.
    if (FAILED(device->SetProperty(DIPROP_RANGE, &range.diph)))
        return DIENUM_STOP;
    return DIENUM_CONTINUE;
}

bool JoystickSetUp(IDirectInputDevice8* device, HWND hwnd)
{
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2)))
        return false;
    if (FAILED(device->SetCooperativeLevel(hwnd, kCooperation)))
        return false;
    if (FAILED(device->EnumObjects(EnumAxisCallback, device, DIDFT_AXIS)))
        return false;
    return SUCCEEDED(device->Acquire());
}

void JoystickInit(HWND hwnd)
{
    if (FAILED(CreateInput(&padInput)))
        return;
    padInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoystickCallback, nullptr, DIEDFL_ATTACHEDONLY);
    // Set-up stops at the first controller that fails; that device stays in pads and JoystickRead
    // still reads it.
    for (IDirectInputDevice8* device : pads)
        if (device != nullptr && !JoystickSetUp(device, hwnd))
            return;
}

// Sets the Push and Hold bits of the four buttons from their down states.
int ButtonBits(const bool down[4], BYTE latch[4][2], int set)
{
    // Example: a button held over two reads of one set gives Push and Hold on the first read
    // (latch 0 to 1) and only Hold on the second; letting it go clears the latch, so the next
    // press pushes again.
    int bits = 0;
    for (int b = 0; b < 4; ++b) {
        if (down[b]) {
            if (latch[b][set] == 0)
                bits |= Push1 << b;
            latch[b][set] = 1;
            bits |= Hold1 << b;
        } else {
            latch[b][set] = 0;
        }
    }
    return bits;
}

void ReadPollLost(IDirectInputDevice8* device)
{
    if (SUCCEEDED(device->Poll()))
        return;
    // When Poll fails, the device is acquired again at most three times while it keeps answering
    // "input lost", and any other answer ends the tries.
    for (int i = 0; i < kReacquireTries; ++i)
        if (device->Acquire() != DIERR_INPUTLOST)
            return;
}

} // namespace

// Return and Space are the keys a newcomer tries first to choose and to throw.
const int kExtraButton1Keys[kExtraButton1KeyCount] = {0x1C, 0x39}; // scan codes of Return and Space

// Only the direction keys and buttons 2-4 are checked, not key1: a code bound to button 1 itself
// still counts as free.
bool InputExtraButton1KeyFree(int column, int code)
{
    const KeyConfig& c = keyConfig;
    const int bound[] = {c.up[column],   c.down[column], c.left[column], c.right[column],
                         c.key2[column], c.key3[column], c.key4[column]};
    for (int b : bound)
        if (b == code)
            return false;
    return true;
}

void InputInit(HWND hwnd)
{
    // Defaults first, so any value key.ini lacks or cannot give keeps its default.
    keyConfig = KeyConfigDefaults();
    KeyConfigRead(kKeyIniName, &keyConfig);
    windowActive = true;
    // With the latches cleared, a button already down at the first read reports Push.
    for (int b = 0; b < 4; ++b)
        for (int s = 0; s < 2; ++s)
            keyboardLatch[b][s] = padLatch[b][s] = 0;
    KeyboardInit(hwnd);
    JoystickInit(hwnd);
}

int InputRead(int set)
{
    // Any set other than 0 or 1 reads as no input at all, without NoDevice.
    if (set != 0 && set != 1)
        return 0;
    // Mode 0 reads the keyboard as set 0 and controller 0 as set 1, and mode 1 swaps them. Mode 2
    // reads controller n as set n, and mode 4 reads controller 1 - n as set n. Mode 3 and all
    // other values report nothing.
    switch (keyConfig.inputMode) {
    case 0:
        return set == 0 ? KeyboardRead(0, set) : JoystickRead(0, set);
    case 1:
        return set == 0 ? JoystickRead(0, set) : KeyboardRead(0, set);
    case 2:
        return JoystickRead(set, set);
    case 4:
        return JoystickRead(1 - set, set);
    default:
        return 0;
    }
}

int KeyboardRead(int column, int set)
{
    // NoDevice only when no keyboard device was created; a keyboard whose set-up failed later
    // fails to read and gives 0.
    if (keyboard == nullptr)
        return NoDevice;
    BYTE keys[256];
    const HRESULT hr = keyboard->GetDeviceState(sizeof keys, keys);
    if (FAILED(hr)) {
        // The keyboard is acquired again only while the window is active, because foreground
        // access refuses it otherwise; this frame still reads 0.
        if (windowActive && hr == DIERR_INPUTLOST)
            keyboard->Acquire();
        return 0;
    }
    const KeyConfig& c = keyConfig;
    // The mask keeps any bound code inside the 256-byte state.
    auto isDown = [&](int code) { return (keys[code & 0xFF] & 0x80) != 0; };
    int bits = 0;
    if (isDown(c.down[column]))
        bits |= Down;
    if (isDown(c.up[column]))
        bits |= Up;
    if (isDown(c.left[column]))
        bits |= Left;
    if (isDown(c.right[column]))
        bits |= Right;
    bool button1 = isDown(c.key1[column]);
    for (int code : kExtraButton1Keys)
        button1 = button1 || (isDown(code) && InputExtraButton1KeyFree(column, code));
    const bool buttons[4] = {button1, isDown(c.key2[column]), isDown(c.key3[column]), isDown(c.key4[column])};
    // Each set has its own latch column, so reading set 0 and set 1 in one frame does not use up
    // each other's Push.
    return bits | ButtonBits(buttons, keyboardLatch, set);
}

int JoystickRead(int pad, int set)
{
    IDirectInputDevice8* device = pads[pad];
    if (device == nullptr)
        return NoDevice;
    ReadPollLost(device);
    DIJOYSTATE2 state;
    if (FAILED(device->GetDeviceState(sizeof state, &state)))
        return 0;
    int bits = 0;
    // Example: lX = 501 sets Right, but lX = 500 sets nothing, because the dead zone includes its
    // edge.
    if (state.lX > kAxisThreshold)
        bits |= Right;
    if (state.lX < -kAxisThreshold)
        bits |= Left;
    if (state.lY > kAxisThreshold)
        bits |= Down;
    if (state.lY < -kAxisThreshold)
        bits |= Up;
    const KeyConfig& c = keyConfig;
    // The mask keeps any bound button inside the 128 buttons of DIJOYSTATE2.
    auto isDown = [&](int button) { return (state.rgbButtons[button & 0x7F] & 0x80) != 0; };
    const bool buttons[4] = {isDown(c.pad1[pad]), isDown(c.pad2[pad]), isDown(c.pad3[pad]), isDown(c.pad4[pad])};
    return bits | ButtonBits(buttons, padLatch, set);
}

bool InputButton1Held()
{
    BYTE keyboardSaved[4][2], padSaved[4][2];
    std::memcpy(keyboardSaved, keyboardLatch, sizeof keyboardLatch);
    std::memcpy(padSaved, padLatch, sizeof padLatch);
    // InputRead moves the latches, so they are saved before it and put back after it.
    const int bits = InputRead(0) | InputRead(1);
    std::memcpy(keyboardLatch, keyboardSaved, sizeof keyboardLatch);
    std::memcpy(padLatch, padSaved, sizeof padLatch);
    return (bits & Hold1) != 0;
}

void InputActivate(WPARAM active)
{
    IDirectInputDevice8* devices[] = {pads[0], pads[1], keyboard};
    // The low word is the state; the high word only says "minimised", and a
    // minimised window is not active.
    const bool nowActive = LOWORD(active) != WA_INACTIVE;
    for (IDirectInputDevice8* device : devices) {
        if (device == nullptr)
            continue;
        // windowActive changes only when at least one device exists; with no devices it keeps its
        // earlier value.
        windowActive = nowActive;
        if (windowActive)
            device->Acquire();
        else
            device->Unacquire();
    }
}

bool InputRelease()
{
    // Each controller is unacquired before it is released.
    for (IDirectInputDevice8*& pad : pads) {
        if (pad != nullptr)
            pad->Unacquire();
        ComRelease(pad);
    }
    ComRelease(padInput);
    ComRelease(keyboard);
    ComRelease(keyboardInput);
    // Always true; a failed release is never reported.
    return true;
}
