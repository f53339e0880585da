// The input readers on the fake backend: edges and holds, the two sets of
// latches, input modes, the stick's dead zone, lost devices and activation.
#include "input_fixture.h"

namespace {

constexpr int DIK_Z = 0x2C;
constexpr int DIK_X = 0x2D;
constexpr int DIK_RIGHT = 0xCD;

// key.ini with the default bindings, in the file's order, and the given mode.
std::string DefaultKeyIni(int mode)
{
    const int column[8] = {200, 208, 205, 203, 44, 45, 46, 47};
    std::string t;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            t += "KEY " + std::to_string(column[i]) + "\n";
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i <= 4; ++i)
            t += "PAD " + std::to_string(i) + "\n";
    return t + "MODE " + std::to_string(mode) + "\n";
}

TEST_F(InputTest, HeldKeyGivesOnePushThenHolds)
{
    Init();
    fake::PressKey(DIK_Z);
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
    EXPECT_EQ(InputRead(0), Hold1);
    EXPECT_EQ(InputRead(0), Hold1);
    fake::ReleaseKey(DIK_Z);
    EXPECT_EQ(InputRead(0), 0);
    fake::PressKey(DIK_Z);
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
}

TEST_F(InputTest, KeyboardDirectionsAndButtonsFollowTheFirstColumn)
{
    Init();
    fake::PressKey(DIK_RIGHT);
    fake::PressKey(DIK_X);
    fake::PressKey(0xC8); // up
    EXPECT_EQ(InputRead(0), Right | Up | Push2 | Hold2);
}

TEST_F(InputTest, KeyboardAndControllerKeepSeparateLatches)
{
    fake::AddController().states = {fake::PadState(0, 0, {1})};
    Init();
    fake::PressKey(DIK_Z);
    // Mode 0: set 0 is the keyboard, set 1 controller 0; both hold button 1,
    // and each reports its own edge.
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
    EXPECT_EQ(InputRead(1), Push1 | Hold1);
    EXPECT_EQ(InputRead(0), Hold1);
    EXPECT_EQ(InputRead(1), Hold1);
    // A read of set 0 must not clear the controller's latch of set 1, or the
    // held pad button would push again.
    fake::ReleaseKey(DIK_Z);
    EXPECT_EQ(InputRead(0), 0);
    EXPECT_EQ(InputRead(1), Hold1);
}

TEST_F(InputTest, KeyboardAndControllerReadersKeepTheirOwnLatchesForOneSet)
{
    fake::AddController().states = {fake::PadState(0, 0, {1})};
    Init();
    fake::PressKey(DIK_Z);
    // Both readers on input set 0: one shared latch table would let the
    // keyboard's edge swallow the controller's.
    EXPECT_EQ(KeyboardRead(0, 0), Push1 | Hold1);
    EXPECT_EQ(JoystickRead(0, 0), Push1 | Hold1);
    EXPECT_EQ(KeyboardRead(0, 0), Hold1);
    EXPECT_EQ(JoystickRead(0, 0), Hold1);
}

TEST_F(InputTest, TwoControllersHoldingOneButtonEachPushOnce)
{
    fake::AddController().states = {fake::PadState(0, 0, {1})};
    fake::AddController().states = {fake::PadState(0, 0, {1})};
    WriteFile("key.ini", DefaultKeyIni(2));
    Init();
    // The latch is kept per input set: the second pad is not swallowed by the first.
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
    EXPECT_EQ(InputRead(1), Push1 | Hold1);
    EXPECT_EQ(InputRead(0), Hold1);
    EXPECT_EQ(InputRead(1), Hold1);
}

TEST_F(InputTest, ModeTableChoosesTheDevices)
{
    struct Case {
        int mode;
        int set0;
        int set1;
    };
    // Keyboard holds Z, controller 0 holds button 2 (X's place), no controller 1.
    const Case cases[] = {
        {0, Push1 | Hold1, Push2 | Hold2},
        {1, Push2 | Hold2, Push1 | Hold1},
        {2, Push2 | Hold2, NoDevice},
        {3, 0, 0},
        {4, NoDevice, Push2 | Hold2},
        {5, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& k : cases) {
        fake::ResetInputAudio();
        fake::AddController().states = {fake::PadState(0, 0, {2})};
        WriteFile("key.ini", DefaultKeyIni(k.mode));
        Init();
        fake::PressKey(DIK_Z);
        EXPECT_EQ(InputRead(0), k.set0) << "mode " << k.mode;
        EXPECT_EQ(InputRead(1), k.set1) << "mode " << k.mode;
        InputRelease();
    }
}

TEST_F(InputTest, ModeFourWithOneControllerReadsItWithColumnZero)
{
    fake::AddController().states = {fake::PadState(0, 0, {7})};
    std::string t;
    for (int i = 0; i < 16; ++i)
        t += "K 30\n";
    t += "PAD1 7\nPAD2 2\nPAD3 3\nPAD4 4\nPAD1 9\nPAD2 2\nPAD3 3\nPAD4 4\nMODE 4\n";
    WriteFile("key.ini", t);
    Init();
    EXPECT_EQ(InputRead(0), NoDevice);
    EXPECT_EQ(InputRead(1), Push1 | Hold1);
}

TEST_F(InputTest, StickDeadZoneIsInclusiveAtFiveHundred)
{
    struct Case {
        LONG x, y;
        int bits;
    };
    const Case cases[] = {
        {500, 0, 0},        {501, 0, Right},   {-500, 0, 0},      {-501, 0, Left},
        {0, 500, 0},        {0, 501, Down},    {0, -500, 0},      {0, -501, Up},     {1000, -1000, Right | Up},
    };
    fake::FakeController& pad = fake::AddController();
    Init();
    for (const Case& k : cases) {
        fake::Input().controllers[0].states = {fake::PadState(k.x, k.y)};
        EXPECT_EQ(InputRead(1), k.bits) << k.x << "," << k.y;
    }
    // Every axis was given the range the readers expect.
    ASSERT_EQ(pad.ranges.size(), 2u);
    for (auto range : fake::Input().controllers[0].ranges)
        EXPECT_EQ(range, std::make_pair(LONG{-1000}, LONG{1000}));
}

TEST_F(InputTest, MissingDevicesReadAsNoDevice)
{
    fake::Input().createResult = DIERR_OLDDIRECTINPUTVERSION;
    Init();
    EXPECT_EQ(InputRead(0), NoDevice);
    EXPECT_EQ(InputRead(1), NoDevice);
}

TEST_F(InputTest, FirstTwoWorkingControllersTakeTheSlots)
{
    fake::AddController("broken").createResult = DIERR_DEVICENOTREG;
    fake::AddController("no caps").capsResult = E_FAIL;
    fake::AddController("first").states = {fake::PadState(0, 0, {1})};
    fake::AddController("second").states = {fake::PadState(0, 0, {2})};
    fake::AddController("third");
    std::string t;
    for (int i = 0; i < 24; ++i)
        t += "K " + std::to_string(i < 16 ? 30 : (i % 4) + 1) + "\n";
    WriteFile("key.ini", t + "MODE 2\n");
    Init();
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
    EXPECT_EQ(InputRead(1), Push2 | Hold2);
    EXPECT_FALSE(fake::Input().controllers[4].created);
}

TEST_F(InputTest, FailedControllerSetUpLeavesLaterOnesUnset)
{
    fake::AddController("first").dataFormatResult = DIERR_INVALIDPARAM;
    fake::AddController("second").states = {fake::PadState(0, 0, {1})};
    Init();
    EXPECT_FALSE(fake::Input().controllers[1].acquired);
    EXPECT_EQ(fake::Input().controllers[1].acquireCalls, 0);
    // Slot 0 keeps its device, which reads as nothing pressed.
    EXPECT_EQ(InputRead(1), 0);
}

TEST_F(InputTest, LostKeyboardIsAcquiredAgainOnTheNextRead)
{
    Init();
    fake::PressKey(DIK_Z);
    const int acquires = fake::Input().keyboard.acquireCalls;
    fake::Input().keyboardStateResults = {DIERR_INPUTLOST};
    EXPECT_EQ(InputRead(0), 0);
    EXPECT_EQ(fake::Input().keyboard.acquireCalls, acquires + 1);
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
}

TEST_F(InputTest, ControllerThatStaysLostCannotHangAFrame)
{
    fake::FakeController& pad = fake::AddController();
    Init();
    pad.pollResults.assign(100, DIERR_INPUTLOST);
    pad.acquireResults.assign(1000, DIERR_INPUTLOST);
    const int acquires = pad.acquireCalls;
    InputRead(1);
    EXPECT_GE(pad.acquireCalls - acquires, 1);
    EXPECT_LE(pad.acquireCalls - acquires, 5);
}

TEST_F(InputTest, ControllerReacquiredAfterFailedPollIsRead)
{
    fake::FakeController& pad = fake::AddController();
    pad.states = {fake::PadState(0, 0, {1})};
    Init();
    pad.pollResults = {DIERR_INPUTLOST};
    pad.acquireResults = {DIERR_INPUTLOST};
    EXPECT_EQ(InputRead(1), Push1 | Hold1);
}

TEST_F(InputTest, DeactivationReleasesTheDevicesAndActivationTakesThemBack)
{
    fake::AddController();
    Init();
    ASSERT_TRUE(fake::Input().keyboard.acquired);
    ASSERT_TRUE(fake::Input().controllers[0].acquired);

    fake::SetForeground(false);
    // Minimised and inactive: the high word is set, the window is still inactive.
    InputActivate(MAKELPARAM(WA_INACTIVE, 1));
    EXPECT_FALSE(fake::Input().keyboard.acquired);
    EXPECT_FALSE(fake::Input().controllers[0].acquired);
    fake::PressKey(DIK_Z);
    const int acquires = fake::Input().keyboard.acquireCalls;
    EXPECT_EQ(InputRead(0), 0);
    // In the background a failed read does not fight for the keyboard.
    EXPECT_EQ(fake::Input().keyboard.acquireCalls, acquires);

    fake::SetForeground(true);
    InputActivate(WA_ACTIVE);
    EXPECT_TRUE(fake::Input().keyboard.acquired);
    EXPECT_TRUE(fake::Input().controllers[0].acquired);
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
}

TEST_F(InputTest, ReleaseUnacquiresControllersButNotTheKeyboard)
{
    fake::AddController();
    fake::AddController();
    Init();
    EXPECT_TRUE(InputRelease());
    EXPECT_EQ(fake::Input().controllers[0].unacquireCalls, 1);
    EXPECT_EQ(fake::Input().controllers[1].unacquireCalls, 1);
    EXPECT_EQ(fake::Input().keyboard.unacquireCalls, 0);
    EXPECT_EQ(fake::LiveInputObjects(), 0);
    EXPECT_EQ(InputRead(0), NoDevice);
}

TEST_F(InputTest, DevicesAreSetUpForForegroundSharing)
{
    fake::AddController();
    Init();
    EXPECT_EQ(fake::Input().keyboard.cooperation, DWORD{DISCL_NONEXCLUSIVE | DISCL_FOREGROUND});
    EXPECT_EQ(fake::Input().controllers[0].cooperation, DWORD{DISCL_NONEXCLUSIVE | DISCL_FOREGROUND});
}

} // namespace

// A pad whose input is lost is acquired again and again while it stays lost;
// once an Acquire takes, the same read sees its state.
TEST_F(InputTest, LostControllerIsAcquiredUntilItComesBack)
{
    fake::FakeController& pad = fake::AddController();
    pad.states = {fake::PadState(0, 0, {1})};
    Init();
    pad.pollResults = {DIERR_INPUTLOST};
    pad.acquireResults = {DIERR_INPUTLOST, DIERR_INPUTLOST};
    int acquires = pad.acquireCalls;
    EXPECT_EQ(InputRead(1), Push1 | Hold1);
    EXPECT_EQ(pad.acquireCalls - acquires, 3);

    // Lost for good: a bounded number of tries, no state, and the pad works
    // again as soon as it is back.
    pad.lost = true;
    acquires = pad.acquireCalls;
    EXPECT_EQ(InputRead(1), 0);
    EXPECT_GE(pad.acquireCalls - acquires, 2);
    EXPECT_LE(pad.acquireCalls - acquires, 5);
    pad.lost = false;
    pad.states = {fake::PadState(0, 0, {})};
    EXPECT_EQ(InputRead(1), 0);
    pad.states = {fake::PadState(0, 0, {1})};
    EXPECT_EQ(InputRead(1), Push1 | Hold1);
}

// Two columns with different bindings: the keyboard reader uses the first,
// controller n the n-th, whatever input set reads them.
TEST_F(InputTest, KeyboardReadsColumnZeroAndEachControllerItsOwnColumn)
{
    // Column 0: W S D A, Space Enter Shift Ctrl; column 1: I K L J, Q E R T.
    // Pads: column 0 buttons 5 6 7 8, column 1 buttons 9 10 11 12. Mode 2.
    const int values[25] = {17, 31, 32, 30, 57, 28, 42, 29, 23, 37, 38, 36, 16, 18, 19, 20,
                            5,  6,  7,  8,  9,  10, 11, 12, 2};
    std::string text;
    for (int v : values)
        text += "X " + std::to_string(v) + "\n";
    WriteFile("key.ini", text);
    fake::AddController("first");
    fake::AddController("second");
    Init();
    // Each pad, each button: its own column's binding pushes that button on the
    // set that reads the pad; the other column's binding does nothing.
    const int pushHold[4] = {Push1 | Hold1, Push2 | Hold2, Push3 | Hold3, Push4 | Hold4};
    for (int pad = 0; pad < 2; ++pad) {
        for (int b = 0; b < 4; ++b) {
            for (int column = 0; column < 2; ++column) {
                const int button = values[16 + column * 4 + b];
                fake::Input().controllers[pad].states = {fake::PadState(0, 0, {button})};
                EXPECT_EQ(InputRead(pad), column == pad ? pushHold[b] : 0)
                    << "pad " << pad << " button " << b + 1 << " of column " << column;
                fake::Input().controllers[pad].states = {fake::PadState(0, 0)};
                InputRead(pad);
            }
        }
    }
    // The keyboard, read by set 1 in mode 1 and set 0 in mode 0, always uses column 0.
    for (int mode : {0, 1}) {
        keyConfig.inputMode = mode;
        const int set = mode == 0 ? 0 : 1;
        struct Key {
            int dik;
            int bits;
        };
        const Key keys[] = {{17, Up}, {31, Down}, {32, Right}, {30, Left}, {57, Push1 | Hold1}, {29, Push4 | Hold4},
                            {23, 0},  {37, 0},    {38, 0},     {36, 0},    {16, 0},            {20, 0}};
        for (const Key& k : keys) {
            fake::PressKey(k.dik);
            EXPECT_EQ(InputRead(set), k.bits) << "mode " << mode << " key " << k.dik;
            fake::ReleaseKey(k.dik);
            InputRead(set);
        }
    }
}

namespace {

// key.ini's first keyboard column as given (up, down, right, left, buttons
// 1-4), the rest as the defaults.
std::string KeyIniColumn(const int (&column)[8])
{
    std::string t;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            t += "KEY " + std::to_string(c == 0 ? column[i] : 0) + "\n";
    return t + "PAD 1\nPAD 2\nPAD 3\nPAD 4\nPAD 1\nPAD 2\nPAD 3\nPAD 4\nMODE 0\n";
}

} // namespace

TEST_F(InputTest, ReturnAndSpacePressButtonOneUnlessKeyIniGivesThemAnotherPart)
{
    constexpr int kReturn = 0x1C, kSpace = 0x39;
    struct Case {
        const char* what;
        std::string keyIni; // "" for no file
        int key;
        int expected;
    };
    const Case cases[] = {
        {"Return, defaults", "", kReturn, Push1 | Hold1},
        {"Space, defaults", "", kSpace, Push1 | Hold1},
        {"Return bound to button 2", KeyIniColumn({200, 208, 205, 203, 44, kReturn, 46, 47}), kReturn, Push2 | Hold2},
        {"Space bound to up", KeyIniColumn({kSpace, 208, 205, 203, 44, 45, 46, 47}), kSpace, Up},
        {"Space bound to button 4", KeyIniColumn({200, 208, 205, 203, 44, 45, 46, kSpace}), kSpace, Push4 | Hold4},
        {"Space as button 1 itself", KeyIniColumn({200, 208, 205, 203, kSpace, 45, 46, 47}), kSpace, Push1 | Hold1},
        // Another key bound elsewhere leaves Return its default part.
        {"Return with Space bound to button 2", KeyIniColumn({200, 208, 205, 203, 44, kSpace, 46, 47}), kReturn,
         Push1 | Hold1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::ResetInputAudio();
        std::remove("key.ini");
        if (!c.keyIni.empty())
            WriteFile("key.ini", c.keyIni);
        Init();
        fake::PressKey(c.key);
        EXPECT_EQ(InputRead(0), c.expected);
        InputRelease();
    }
}

TEST_F(InputTest, ReturnSpaceAndZShareButtonOnesEdge)
{
    Init();
    fake::PressKey(DIK_Z);
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
    // A second key of the same button while the first is held is no new press.
    fake::PressKey(0x39);
    EXPECT_EQ(InputRead(0), Hold1);
    fake::ReleaseKey(DIK_Z);
    EXPECT_EQ(InputRead(0), Hold1);
    fake::ReleaseKey(0x39);
    EXPECT_EQ(InputRead(0), 0);
    fake::PressKey(0x1C);
    EXPECT_EQ(InputRead(0), Push1 | Hold1);
}
