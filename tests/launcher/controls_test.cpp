// The controls page and its rules in this process: key.ini as the page writes
// it, line by line, and as the game's reader takes it back; damaged files
// left alone until a save; binding with swaps and refusals; key names; and a
// controller plugged in while the page is open.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls_model.h"
#include "controls_page.h"
#include "input/input.h"
#include "input/key_ini_file.h"
#include "key_names.h"
#include "test_files.h"

namespace {

class ControlsTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir cwd{dir.Path()};
};

// Every field of two configurations, by name, so a failure says which.
void ExpectSameConfig(const KeyConfig& a, const KeyConfig& b)
{
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        EXPECT_EQ(a.up[c], b.up[c]);
        EXPECT_EQ(a.down[c], b.down[c]);
        EXPECT_EQ(a.left[c], b.left[c]);
        EXPECT_EQ(a.right[c], b.right[c]);
        EXPECT_EQ(a.key1[c], b.key1[c]);
        EXPECT_EQ(a.key2[c], b.key2[c]);
        EXPECT_EQ(a.key3[c], b.key3[c]);
        EXPECT_EQ(a.key4[c], b.key4[c]);
        EXPECT_EQ(a.pad1[c], b.pad1[c]);
        EXPECT_EQ(a.pad2[c], b.pad2[c]);
        EXPECT_EQ(a.pad3[c], b.pad3[c]);
        EXPECT_EQ(a.pad4[c], b.pad4[c]);
    }
    EXPECT_EQ(a.inputMode, b.inputMode);
}

// A configuration the reader can only give back from the file itself.
KeyConfig Filled(int value)
{
    KeyConfig c{};
    for (int col = 0; col < 2; ++col) {
        c.up[col] = c.down[col] = c.left[col] = c.right[col] = value;
        c.key1[col] = c.key2[col] = c.key3[col] = c.key4[col] = value;
        c.pad1[col] = c.pad2[col] = c.pad3[col] = c.pad4[col] = value;
    }
    c.inputMode = value;
    return c;
}

// "Restore defaults" then "Save": every line of the file, and the game's
// reader taking each of them as its built-in default.
TEST_F(ControlsTest, RestoredDefaultsAreWrittenLineByLineAndReadAsTheGamesDefaults)
{
    ControlsModel model;
    model.Bind(ControlDevice::Keyboard, ActionLeft, 0x1E, UiLanguage::English);
    model.SetInputMode(2);
    model.RestoreDefaults();
    ASSERT_EQ(model.Save("key.ini"), 0);

    // Line, value: the directions with right before left, the buttons, the
    // same again for the keyboard's second column, the controller buttons of
    // both controllers, the mode.
    const std::vector<int> kLines = {200, 208, 205, 203, 44, 45, 46, 47,
                                     200, 208, 205, 203, 44, 45, 46, 47,
                                     1, 2, 3, 4, 1, 2, 3, 4, 0};
    const std::vector<std::string> kLabels = {"UP", "DOWN", "RIGHT", "LEFT", "KEY1", "KEY2", "KEY3", "KEY4",
                                              "UP_2", "DOWN_2", "RIGHT_2", "LEFT_2", "KEY1_2", "KEY2_2",
                                              "KEY3_2", "KEY4_2", "PAD1", "PAD2", "PAD3", "PAD4", "PAD1_2",
                                              "PAD2_2", "PAD3_2", "PAD4_2", "MODE"};
    std::string expected;
    for (size_t i = 0; i < kLines.size(); ++i)
        expected += kLabels[i] + "\t" + std::to_string(kLines[i]) + "\n";
    EXPECT_EQ(TestReadFile("key.ini"), expected);

    KeyConfig read = Filled(-7);
    KeyConfigRead("key.ini", &read);
    ExpectSameConfig(read, KeyConfigDefaults());
}

// Every value in its own place: a distinct number per line comes back in the
// field it was written from (a swapped pair of lines would show here).
TEST_F(ControlsTest, EveryFieldComesBackFromItsOwnLine)
{
    KeyConfig written{};
    int n = 10;
    for (int c = 0; c < 2; ++c) {
        written.up[c] = n++; written.down[c] = n++; written.left[c] = n++; written.right[c] = n++;
        written.key1[c] = n++; written.key2[c] = n++; written.key3[c] = n++; written.key4[c] = n++;
        written.pad1[c] = n++; written.pad2[c] = n++; written.pad3[c] = n++; written.pad4[c] = n++;
    }
    written.inputMode = 4;
    ASSERT_EQ(KeyIniWrite("key.ini", written), 0);
    KeyConfig read = Filled(-7);
    KeyConfigRead("key.ini", &read);
    ExpectSameConfig(read, written);
    const KeyIniReport report = KeyIniInspect("key.ini");
    EXPECT_EQ(report.taken, 25);
    EXPECT_EQ(report.firstMissing, 0);
}

struct DamagedCase {
    const char* name;
    const char* content;
    int taken;        // values the game takes
    int firstMissing; // 1-25, 0 for none
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlsDamagedTest : public ControlsTest, public ::testing::WithParamInterface<DamagedCase> {};

// A file the game cannot take in full opens with a note and what the game
// would use; it stays byte for byte as it was until the player saves.
TEST_P(ControlsDamagedTest, IsShownWithANoteAndReplacedOnlyBySaving)
{
    const DamagedCase& c = GetParam();
    TestWriteFile("key.ini", c.content);
    const KeyIniReport report = KeyIniInspect("key.ini");
    EXPECT_EQ(report.taken, c.taken);
    EXPECT_EQ(report.firstMissing, c.firstMissing);
    KeyConfig game = KeyConfigDefaults();
    KeyConfigRead("key.ini", &game);
    ExpectSameConfig(report.config, game);

    {
        ControlsPage page(UiLanguage::English, "key.ini");
        EXPECT_EQ(page.Message->label() != nullptr && *page.Message->label() != '\0', c.taken < 25) << c.name;
        // A binding changed and then the page closed without saving.
        page.FinishCapture(-1);
        page.Model().Bind(ControlDevice::Keyboard, ActionButton1, 0x39, UiLanguage::English);
        page.Cell(ControlDevice::Keyboard, ActionLeft)->do_callback();
        page.FinishCapture(-1);
    }
    EXPECT_EQ(TestReadFile("key.ini"), c.content);

    ControlsPage page(UiLanguage::English, "key.ini");
    page.Save();
    const KeyIniReport saved = KeyIniInspect("key.ini");
    EXPECT_EQ(saved.taken, 25);
    ExpectSameConfig(saved.config, game);
}

const char kFull[] = "UP 200\nDOWN 208\nRIGHT 205\nLEFT 203\nKEY1 44\nKEY2 45\nKEY3 46\nKEY4 47\n"
                     "UP_2 200\nDOWN_2 208\nRIGHT_2 205\nLEFT_2 203\nKEY1_2 44\nKEY2_2 45\nKEY3_2 46\nKEY4_2 47\n"
                     "PAD1 1\nPAD2 2\nPAD3 3\nPAD4 4\nPAD1_2 1\nPAD2_2 2\nPAD3_2 3\nPAD4_2 4\nMODE 0\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ControlsDamagedTest,
    ::testing::Values(DamagedCase{"Complete", kFull, 25, 0},
                      DamagedCase{"Garbage", "\x01\x02 not a key file at all", 0, 1},
                      DamagedCase{"Empty", "", 0, 1},
                      DamagedCase{"EightLines", "a 30\nb 31\nc 32\nd 33\ne 34\nf 35\ng 36\nh 37\n", 8, 9},
                      DamagedCase{"KeyOutOfRange", "UP 300\nDOWN 17\n", 1, 1},
                      DamagedCase{"WordForNumber", "UP up\nDOWN 17\nRIGHT 18\n", 2, 1}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, NoFileIsNoDamage)
{
    ControlsPage page(UiLanguage::English, "key.ini");
    EXPECT_STREQ(page.Message->label(), "");
    ExpectSameConfig(page.Model().Config(), KeyConfigDefaults());
    EXPECT_EQ(TestReadFile("key.ini"), "<missing>");
}

// A file may give one key to two actions: the page says so at once.
TEST_F(ControlsTest, AKeyOfTwoActionsInTheFileIsShown)
{
    std::string file = kFull;
    file.replace(file.find("LEFT 203"), 8, "LEFT 44");
    TestWriteFile("key.ini", file);
    ControlsPage page(UiLanguage::English, "key.ini");
    EXPECT_STREQ(page.Message->label(), "Z is used by both \"Move left\" and \"Throw / choose\".");
    EXPECT_EQ(page.Model().SharedWith(ControlDevice::Keyboard, ActionLeft), ActionButton1);
    EXPECT_NE(page.Cell(ControlDevice::Keyboard, ActionLeft)->labelcolor(), FL_FOREGROUND_COLOR);
    EXPECT_EQ(page.Cell(ControlDevice::Keyboard, ActionRight)->labelcolor(), FL_FOREGROUND_COLOR);
    // Moving one of them clears both.
    page.StartCapture(page.Cell(ControlDevice::Keyboard, ActionLeft));
    page.FinishCapture(0x1E);
    EXPECT_EQ(page.Cell(ControlDevice::Keyboard, ActionButton1)->labelcolor(), FL_FOREGROUND_COLOR);
}

// A save that cannot be finished leaves the old file whole, says so, and
// keeps the page open with the player's changes.
TEST_F(ControlsTest, AFailedSaveKeepsTheOldFile)
{
    TestWriteFile("key.ini", kFull);
    ASSERT_EQ(mkdir("key.ini.new", 0700), 0); // the writer's file cannot be made
    ControlsPage page(UiLanguage::English, "key.ini");
    page.show();
    page.Model().Bind(ControlDevice::Keyboard, ActionLeft, 0x1E, UiLanguage::English);
    page.Save();
    EXPECT_TRUE(page.shown());
    EXPECT_STREQ(page.Message->label(), "key.ini could not be written; the old file is unchanged.");
    EXPECT_EQ(TestReadFile("key.ini"), kFull);
    EXPECT_EQ(page.Model().Code(ControlDevice::Keyboard, ActionLeft), 0x1E);
    rmdir("key.ini.new");
    page.Save();
    EXPECT_FALSE(page.shown());
    EXPECT_NE(TestReadFile("key.ini").find("LEFT\t30\n"), std::string::npos);
}

struct BindCase {
    const char* name;
    ControlDevice device;
    ControlAction action;
    int code;
    BindResult::Kind kind;
    ControlAction other;  // Swapped: who had the code
    int actionCode;       // the action's code afterwards
    int otherCode;        // the other action's code afterwards (Swapped)
};

void PrintTo(const BindCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlsBindTest : public ::testing::TestWithParam<BindCase> {};

// From the defaults: arrows, Z X C V, controller buttons 1-4 at indices 1-4.
TEST_P(ControlsBindTest, BindsSwapsOrRefuses)
{
    const BindCase& c = GetParam();
    ControlsModel model;
    const int before = model.Code(c.device, c.action);
    const BindResult r = model.Bind(c.device, c.action, c.code, UiLanguage::English);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(model.Code(c.device, c.action), c.actionCode);
    if (c.kind == BindResult::Swapped) {
        EXPECT_EQ(r.other, c.other);
        EXPECT_EQ(model.Code(c.device, c.other), c.otherCode);
        EXPECT_EQ(c.otherCode, before);
    }
    if (c.kind == BindResult::Refused)
        EXPECT_FALSE(r.reason.empty());
    // Whatever happened, no two actions of the device share a code.
    for (int a = 0; a < kControlActionCount; ++a)
        EXPECT_EQ(model.SharedWith(c.device, static_cast<ControlAction>(a)), -1) << a;
    // And the other devices kept theirs.
    const KeyConfig d = KeyConfigDefaults();
    if (c.device != ControlDevice::Pad2)
        EXPECT_EQ(model.Config().pad1[1], d.pad1[1]);
    if (c.device != ControlDevice::Pad1)
        EXPECT_EQ(model.Config().pad1[0], d.pad1[0]);
    EXPECT_EQ(model.Config().left[1], d.left[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlsBindTest,
    ::testing::Values(
        BindCase{"LeftToA", ControlDevice::Keyboard, ActionLeft, 0x1E, BindResult::Bound, ActionLeft, 0x1E, 0},
        BindCase{"ThrowToSpace", ControlDevice::Keyboard, ActionButton1, 0x39, BindResult::Bound, ActionLeft, 0x39, 0},
        BindCase{"LeftToZSwapsWithThrow", ControlDevice::Keyboard, ActionLeft, 0x2C, BindResult::Swapped,
                 ActionButton1, 0x2C, 0xCB},
        BindCase{"UpToDownArrowSwaps", ControlDevice::Keyboard, ActionUp, 0xD0, BindResult::Swapped, ActionDown,
                 0xD0, 0xC8},
        BindCase{"SameKeyIsUnchanged", ControlDevice::Keyboard, ActionButton2, 0x2D, BindResult::Unchanged,
                 ActionLeft, 0x2D, 0},
        BindCase{"F4IsTheGames", ControlDevice::Keyboard, ActionButton1, 0x3E, BindResult::Refused, ActionLeft, 0x2C, 0},
        BindCase{"EscIsTheGames", ControlDevice::Keyboard, ActionButton1, 0x01, BindResult::Refused, ActionLeft, 0x2C, 0},
        BindCase{"PPauses", ControlDevice::Keyboard, ActionRight, 0x19, BindResult::Refused, ActionLeft, 0xCD, 0},
        BindCase{"NoKey", ControlDevice::Keyboard, ActionRight, 0x54, BindResult::Refused, ActionLeft, 0xCD, 0},
        BindCase{"PastTheKeyboard", ControlDevice::Keyboard, ActionRight, 256, BindResult::Refused, ActionLeft, 0xCD, 0},
        BindCase{"Pad1ButtonSwaps", ControlDevice::Pad1, ActionButton1, 2, BindResult::Swapped, ActionButton2, 2, 1},
        BindCase{"Pad2FirstButton", ControlDevice::Pad2, ActionButton4, 0, BindResult::Bound, ActionLeft, 0, 0},
        BindCase{"PadLastButton", ControlDevice::Pad1, ActionButton3, 127, BindResult::Bound, ActionLeft, 127, 0},
        BindCase{"PastThePadsButtons", ControlDevice::Pad1, ActionButton3, 128, BindResult::Refused, ActionLeft, 3, 0},
        BindCase{"PadDirectionsAreTheStick", ControlDevice::Pad1, ActionLeft, 5, BindResult::Refused, ActionLeft, -1, 0}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });

struct NameCase {
    ControlDevice device;
    int code;
    const char* english;
    const char* japanese;
};

TEST(ControlsNames, ReadableNamesNeverScanCodes)
{
    const NameCase kCases[] = {
        {ControlDevice::Keyboard, 0x2C, "Z", "Z"},
        {ControlDevice::Keyboard, 0xCB, "Left arrow", "←"},
        {ControlDevice::Keyboard, 0xC8, "Up arrow", "↑"},
        {ControlDevice::Keyboard, 0x39, "Space", "スペース"},
        {ControlDevice::Keyboard, 0x9C, "Keypad Enter", "テンキー Enter"},
        {ControlDevice::Keyboard, 0x1D, "Left Ctrl", "左Ctrl"},
        {ControlDevice::Keyboard, 0x54, "Key 84", "キー 84"}, // no key: a file may still hold it
        {ControlDevice::Pad1, 0, "Button 1", "ボタン 1"},
        {ControlDevice::Pad2, 2, "Button 3", "ボタン 3"},
    };
    ControlsModel model;
    for (const NameCase& c : kCases) {
        EXPECT_EQ(model.CodeName(c.device, c.code, UiLanguage::English), c.english);
        EXPECT_EQ(model.CodeName(c.device, c.code, UiLanguage::Japanese), c.japanese);
    }
}

// The key presses arrive with X key codes: the key's position, as the game's
// keyboard reads it, on every layout.
TEST(ControlsNames, XKeyCodesGiveTheGamesScanCodes)
{
    const struct { int x, scan; } kCases[] = {
        {38, 0x1E}, {65, 0x39}, {52, 0x2C}, {9, 0x01}, {36, 0x1C}, {113, 0xCB}, {114, 0xCD},
        {111, 0xC8}, {116, 0xD0}, {104, 0x9C}, {105, 0x9D}, {97, 0x73}, {132, 0x7D}, {0, 0}, {255, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(KeyScanCodeFromX(c.x), c.scan) << c.x;
        if (c.scan != 0)
            EXPECT_EQ(KeyXCodeFromScanCode(c.scan), c.x) << c.x;
    }
}

// Keys are bound by position; a letter key is named by what the layout
// prints on it: the key left of S is "A" on a QWERTY keyboard and "Q" on an
// AZERTY one, whose "A" is where QWERTY has Q.
TEST_F(ControlsTest, LetterKeysAreNamedAfterTheLayout)
{
    ControlsPage page(UiLanguage::English, "key.ini");
    page.show();
    Fl::check();
    const ControlsModel& model = page.Model();
    ASSERT_EQ(std::system("setxkbmap us"), 0);
    Fl::check();
    EXPECT_EQ(model.CodeName(ControlDevice::Keyboard, 0x1E, UiLanguage::English), "A");
    EXPECT_EQ(model.CodeName(ControlDevice::Keyboard, 0x10, UiLanguage::English), "Q");
    ASSERT_EQ(std::system("setxkbmap fr"), 0);
    for (int i = 0; i < 20 && model.CodeName(ControlDevice::Keyboard, 0x10, UiLanguage::English) != "A"; ++i)
        Fl::wait(0.05);
    EXPECT_EQ(model.CodeName(ControlDevice::Keyboard, 0x10, UiLanguage::English), "A");
    EXPECT_EQ(model.CodeName(ControlDevice::Keyboard, 0x1E, UiLanguage::English), "Q");
    // Keys with words in their names keep them.
    EXPECT_EQ(model.CodeName(ControlDevice::Keyboard, 0xCB, UiLanguage::English), "Left arrow");
    std::system("setxkbmap us");
    page.hide();
}

TEST(ControlsModes, EveryModeHasAChoiceAndOthersReadNothing)
{
    const struct { int mode, choice; } kCases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {3, 4}, {7, 4}, {-1, 4}};
    for (const auto& c : kCases)
        EXPECT_EQ(InputModeChoiceOf(c.mode), c.choice) << c.mode;
    for (int choice = 0; choice < kInputModeChoices; ++choice)
        EXPECT_EQ(InputModeChoiceOf(InputModeOfChoice(choice)), choice);
}

// A controller plugged in while the page is open is listed by its name, and
// its buttons bind by pressing them.
TEST_F(ControlsTest, AControllerPluggedInIsListedAndItsButtonBinds)
{
    ControlsPage page(UiLanguage::English, "key.ini");
    page.show();
    EXPECT_STREQ(page.PadNames[0]->label(), "(none connected)");

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 12;
    desc.name = "Test Pad 12";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    for (int i = 0; i < 100 && std::string(page.PadNames[0]->label()) != "Test Pad 12"; ++i)
        Fl::wait(0.05);
    EXPECT_STREQ(page.PadNames[0]->label(), "Test Pad 12");
    EXPECT_STREQ(page.PadNames[1]->label(), "(none connected)");

    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    page.Cell(ControlDevice::Pad1, ActionButton1)->take_focus();
    page.StartCapture(page.Cell(ControlDevice::Pad1, ActionButton1));
    ASSERT_TRUE(page.Capturing());
    SDL_JoystickSetVirtualButton(pad, 9, SDL_PRESSED);
    for (int i = 0; i < 100 && page.Capturing(); ++i)
        Fl::wait(0.05);
    EXPECT_FALSE(page.Capturing());
    EXPECT_EQ(page.Model().Code(ControlDevice::Pad1, ActionButton1), 9);
    EXPECT_EQ(page.Model().Code(ControlDevice::Pad2, ActionButton1), 1);
    SDL_JoystickSetVirtualButton(pad, 9, SDL_RELEASED);
    SDL_JoystickClose(pad);

    SDL_JoystickDetachVirtual(index);
    for (int i = 0; i < 100 && std::string(page.PadNames[0]->label()) == "Test Pad 12"; ++i)
        Fl::wait(0.05);
    EXPECT_STREQ(page.PadNames[0]->label(), "(none connected)");
    page.hide();
}

} // namespace
