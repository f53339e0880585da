// The real backend's input under Xvfb: keys typed with xdotool reach the DIK
// keyboard state, and a virtual SDL controller is enumerated and read as
// DIJOYSTATE2 with its stick, D-pad and buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "dinput8.h"
#include "input/input.h"

namespace {

// DirectInput scan codes, used as indices into the 256-byte keyboard state.
constexpr int DIK_Z = 0x2C;
constexpr int DIK_RIGHT = 0xCD;

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// One window per process, made through the platform as the game makes it.
HWND TestWindow()
{
    // A function-local static: the class is registered and the window created on the first call
    // only, and every later call and test gets that same handle, or nullptr if creation failed.
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestWndProc;
        wc.lpszClassName = "InputTest";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "InputTest", "input test", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
    }();
    return window;
}

// Runs the message loop for ms milliseconds of real time.
void PumpFor(Uint32 ms)
{
    // Spins on SDL's tick count for the whole time, dispatching each waiting message, so the
    // window's own events and the typed keys are handled before the test reads input.
    const Uint32 end = SDL_GetTicks() + ms;
    MSG msg;
    while (SDL_GetTicks() < end)
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
}

bool HaveXdotool()
{
    // The keystroke tests need an X display and xdotool on the path; without either they skip
    // instead of failing.
    return std::getenv("DISPLAY") != nullptr && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

TEST(InputSdl, TypedKeysReachTheKeyboardStateAndTheReaders)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";
    ASSERT_NE(TestWindow(), nullptr);
    PumpFor(300);
    InputInit(TestWindow());

    // With both keys down, the first read reports Right with button 1's push and hold; the second
    // read of the same held keys drops the push, leaving Right and Hold1.
    ASSERT_EQ(std::system("xdotool keydown z keydown Right"), 0);
    PumpFor(150);
    EXPECT_EQ(InputRead(0), Right | Push1 | Hold1);
    EXPECT_EQ(InputRead(0), Right | Hold1);
    ASSERT_EQ(std::system("xdotool keyup z keyup Right"), 0);
    PumpFor(150);
    EXPECT_EQ(InputRead(0), 0);
    InputRelease();
}

TEST(InputSdl, KeyboardDeviceReportsHeldKeysByScanCode)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";
    ASSERT_NE(TestWindow(), nullptr);
    IDirectInput8* input = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&input),
                                 nullptr),
              DI_OK);
    IDirectInputDevice8* keyboard = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    BYTE keys[256];
    // Before a data format is set and the device acquired, reading its state fails with
    // DIERR_NOTACQUIRED.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(keyboard->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // Lets the window's waiting messages run before Acquire, as the device is bound to this window
    // in the foreground.
    PumpFor(100);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);

    ASSERT_EQ(std::system("xdotool keydown z"), 0);
    PumpFor(150);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    // A held key reads as 0x80 in its scan-code slot; a key never pressed stays 0.
    EXPECT_EQ(keys[DIK_Z], 0x80);
    EXPECT_EQ(keys[DIK_RIGHT], 0);
    ASSERT_EQ(std::system("xdotool keyup z"), 0);
    PumpFor(150);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_Z], 0);
    keyboard->Release();
    input->Release();
}

class VirtualPad {
public:
    // Attaches a virtual game controller with every SDL controller axis and button and no hats; if
    // attaching fails, index_ stays negative and no joystick is opened, which Ok() then reports.
    VirtualPad()
    {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        joystick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    }
    // Undoes the constructor in reverse: close the joystick, detach the virtual device, quit the
    // subsystems, each step only if it was reached.
    ~VirtualPad()
    {
        if (joystick_ != nullptr)
            SDL_JoystickClose(joystick_);
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    bool Ok() const { return joystick_ != nullptr; }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void Button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Copies the first enumerated device's instance GUID into ref and stops, so only the first
// attached controller is used.
BOOL CALLBACK TakeFirst(LPCDIDEVICEINSTANCEA instance, LPVOID ref)
{
    *static_cast<GUID*>(ref) = instance->guidInstance;
    return DIENUM_STOP;
}

// Gives each axis, addressed by its object id, the range -1000 to 1000; a failed SetProperty stops
// the enumeration.
BOOL CALLBACK SetRange(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref)
{
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -1000;
    range.lMax = 1000;
    return SUCCEEDED(static_cast<IDirectInputDevice8*>(ref)->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_CONTINUE
                                                                                                    : DIENUM_STOP;
}

TEST(InputSdl, VirtualControllerIsEnumeratedAndRead)
{
    ASSERT_NE(TestWindow(), nullptr);
    // SDL passes controller input only to a program whose window has the focus.
    PumpFor(300);
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    IDirectInput8* input = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<LPVOID*>(&input),
                                 nullptr),
              DI_OK);
    GUID found{};
    ASSERT_EQ(input->EnumDevices(DI8DEVCLASS_GAMECTRL, TakeFirst, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    IDirectInputDevice8* device = nullptr;
    ASSERT_EQ(input->CreateDevice(found, &device, nullptr), DI_OK);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(device->GetCapabilities(&caps), DI_OK);
    EXPECT_GE(caps.dwButtons, 4u);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick2), DI_OK);
    ASSERT_EQ(device->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // The expected lX and lY values rest on this range: a full stick of 32767 reads 1000 and
    // -32768 reads -1000.
    ASSERT_EQ(device->EnumObjects(SetRange, device, DIDFT_AXIS), DI_OK);
    ASSERT_EQ(device->Acquire(), DI_OK);

    struct Case {
        const char* what;
        Sint16 x, y;
        SDL_GameControllerButton button;
        LONG lX, lY;
        int buttonIndex;
    };
    // buttonIndex -1 means none of the first four buttons may read pressed; in the D-pad cases the
    // stick stays centred and the D-pad alone must move the X or Y axis to its end. A maps to
    // button 0, B to button 1.
    const Case cases[] = {
        {"stick right, bottom face button", 32767, 0, SDL_CONTROLLER_BUTTON_A, 1000, 0, 0},
        {"stick up-left, right face button", -32768, -32768, SDL_CONTROLLER_BUTTON_B, -1000, -1000, 1},
        {"D-pad up steers Y", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, -1000, -1},
        {"D-pad right steers X", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1000, 0, -1},
    };
    for (const Case& k : cases) {
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, k.x);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, k.y);
        pad.Button(k.button, true);
        // Poll brings in the virtual pad's new axis and button values before each read.
        ASSERT_TRUE(SUCCEEDED(device->Poll())) << k.what;
        DIJOYSTATE2 state{};
        ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK) << k.what;
        EXPECT_EQ(state.lX, k.lX) << k.what;
        EXPECT_EQ(state.lY, k.lY) << k.what;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(state.rgbButtons[b], b == k.buttonIndex ? 0x80 : 0) << k.what << ", button " << b;
        // Letting go of the button leaves the next case only its own button held.
        pad.Button(k.button, false);
    }
    device->Unacquire();
    device->Release();
    input->Release();
}

TEST(InputSdl, GameReadsTheVirtualControllerAsInputSetOne)
{
    ASSERT_NE(TestWindow(), nullptr);
    // SDL passes controller input only to a program whose window has the focus.
    PumpFor(300);
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    // A full right stick, far past the dead zone, reads as Right.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.Button(SDL_CONTROLLER_BUTTON_B, true); // index 1: the default of button 1
    InputInit(TestWindow());
    // Input set 1 reads the pad: the first read gives Right with button 1's push and hold, the
    // next only the hold.
    EXPECT_EQ(InputRead(1), Right | Push1 | Hold1);
    EXPECT_EQ(InputRead(1), Right | Hold1);
    InputRelease();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, so it runs before SDL asks for video.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Without the video and event subsystems no window can be made, so the whole run fails with
    // exit code 1 instead of running any test.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // SDL shuts down once, after every test has run, pairing the single SDL_Init above.
    SDL_Quit();
    return result;
}
