// The key names the on-screen hints show: they follow key.ini's bindings, and
// Return and Space join button 1 only where key.ini leaves them free.
#include "input/key_names.h"

#include "input_fixture.h"

namespace {

// key.ini: the first keyboard column as given, the rest the defaults, a mode.
std::string KeyIni(const int (&column)[8], int mode = 0)
{
    // Writes 16 lines labelled KEY: the first eight from column, the next eight as 0. Then come
    // the eight PAD lines (1 to 4, twice) and MODE. As in key_config_test, the values are taken by
    // position.
    std::string t;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            t += "KEY " + std::to_string(c == 0 ? column[i] : 0) + "\n";
    return t + "PAD 1\nPAD 2\nPAD 3\nPAD 4\nPAD 1\nPAD 2\nPAD 3\nPAD 4\nMODE " + std::to_string(mode) + "\n";
}

TEST_F(InputTest, HintsNameTheKeysOfTheBindingsInForce)
{
    struct Case {
        const char* what;
        std::string keyIni; // "" for no file
        const char* button1;
        const char* upDown;
        const char* leftRight;
    };
    // button1 shows the button-1 key plus Enter and Space only when neither is bound elsewhere. In
    // the W A S D case Enter is button 2, so only "Space" remains. In the J case Space is button
    // 3, so "J/Enter" remains.
    const Case cases[] = {
        {"defaults", "", "Z/Enter/Space", "Up/Down", "Left/Right"},
        {"W A S D, Space as button 1, Enter as button 2", KeyIni({17, 31, 32, 30, 57, 28, 46, 47}), "Space", "W/S",
         "A/D"},
        {"J as button 1, Space bound to button 3", KeyIni({200, 208, 205, 203, 36, 45, 57, 47}), "J/Enter", "Up/Down",
         "Left/Right"},
        {"digits and F-keys, Return as up", KeyIni({28, 0x3B, 0x0B, 0x02, 0x44, 45, 46, 47}), "F10/Space", "Enter/F1",
         "1/0"},
        {"a code without a name", KeyIni({200, 208, 205, 203, 0x70, 45, 46, 47}), "Key112/Enter/Space", "Up/Down",
         "Left/Right"},
        {"mode 2: controllers only", KeyIni({200, 208, 205, 203, 44, 45, 46, 47}, 2), "Button2", "Stick", "Stick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing key.ini first means a case with empty keyIni runs with no file instead of the
        // previous case's file.
        std::remove("key.ini");
        if (!c.keyIni.empty())
            WriteFile("key.ini", c.keyIni);
        // Init runs after key.ini is in place, and InputRelease closes each case before the next
        // one writes its file.
        Init();
        char text[64];
        KeyNamesButton1(text, sizeof text);
        EXPECT_STREQ(text, c.button1);
        KeyNamesUpDown(text, sizeof text);
        EXPECT_STREQ(text, c.upDown);
        KeyNamesLeftRight(text, sizeof text);
        EXPECT_STREQ(text, c.leftRight);
        InputRelease();
    }
}

TEST(KeyNames, ShortBuffersAreCutNotOverrun)
{
    // The buffer starts as "xxxxx", so any byte written past the given size would show in the
    // compared text.
    char text[6] = "xxxxx";
    // With size 4, KeyName keeps three characters and a terminator, so "Enter" becomes "Ent".
    KeyName(0x1C, text, 4);
    EXPECT_STREQ(text, "Ent");
    // Size 0 leaves the buffer untouched, so the previous "Ent" is still there.
    KeyName(0x1C, text, 0);
    EXPECT_STREQ(text, "Ent");
}

} // namespace
