// key.ini: values by position, the file's right-before-left order, short and
// garbled files, and values that would index outside the state arrays.
#include "input_fixture.h"

#include <vector>

namespace {

// The labels as the file names its 25 lines.
const char* const kLabels[25] = {"UP",  "DOWN", "RIGHT", "LEFT", "KEY1", "KEY2", "KEY3", "KEY4", "UP",
                                 "DOWN", "RIGHT", "LEFT", "KEY1", "KEY2", "KEY3", "KEY4", "PAD1", "PAD2",
                                 "PAD3", "PAD4", "PAD1", "PAD2", "PAD3", "PAD4", "MODE"};

// Builds key.ini text with one record per value: the label of its position (kLabels repeats every
// 25 entries through i % 25), a tab, the value, then lineEnd. With eight values, only UP to KEY4
// are used.
std::string KeyIni(const std::vector<std::string>& values, const char* lineEnd = "\r\n")
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += std::string(kLabels[i % 25]) + "\t" + values[i] + lineEnd;
    return text;
}

KeyConfig ReadKeyIni(const std::string& text)
{
    // Binary mode writes the line ends byte for byte, so CR LF and LF reach the reader as given.
    // The temporary stream closes at the end of this statement, before KeyConfigRead opens the
    // file.
    std::ofstream("key.ini", std::ios::binary) << text;
    // The read starts from the defaults, so any binding the file does not set shows its default
    // value.
    KeyConfig c = KeyConfigDefaults();
    KeyConfigRead("key.ini", &c);
    return c;
}

class KeyConfigTest : public InputTest {};

TEST_F(KeyConfigTest, MissingFileKeepsEveryDefault)
{
    KeyConfig c = KeyConfigDefaults();
    // Nothing in this test writes key.ini, so the read must leave c exactly as KeyConfigDefaults
    // built it.
    KeyConfigRead("key.ini", &c);
    // These are listed as up, down, left, right, which is not the file's order; expected follows
    // the same order.
    const int keys[] = {c.up[0], c.down[0], c.left[0], c.right[0], c.key1[0], c.key2[0], c.key3[0], c.key4[0]};
    const int expected[] = {200, 208, 203, 205, 44, 45, 46, 47};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(keys[i], expected[i]) << i;
    EXPECT_EQ(c.pad1[1], 1);
    EXPECT_EQ(c.pad4[1], 4);
    EXPECT_EQ(c.inputMode, 0);
}

TEST_F(KeyConfigTest, FullFileIsReadByPositionWithRightBeforeLeft)
{
    std::vector<std::string> v;
    for (int i = 0; i < 24; ++i)
        v.push_back(std::to_string(i + 2));
    v.push_back("4");
    const KeyConfig c = ReadKeyIni(KeyIni(v));
    EXPECT_EQ(c.up[0], 2);
    EXPECT_EQ(c.down[0], 3);
    EXPECT_EQ(c.right[0], 4);
    EXPECT_EQ(c.left[0], 5);
    EXPECT_EQ(c.key1[0], 6);
    EXPECT_EQ(c.key4[0], 9);
    EXPECT_EQ(c.up[1], 10);
    EXPECT_EQ(c.right[1], 12);
    EXPECT_EQ(c.left[1], 13);
    EXPECT_EQ(c.key4[1], 17);
    EXPECT_EQ(c.pad1[0], 18);
    EXPECT_EQ(c.pad4[0], 21);
    EXPECT_EQ(c.pad1[1], 22);
    EXPECT_EQ(c.pad4[1], 25);
    EXPECT_EQ(c.inputMode, 4);
}

TEST_F(KeyConfigTest, EightLinesChangeOnlyTheFirstKeyboardColumn)
{
    // Only eight LF-ended lines are given, so only column 0 of the eight keyboard bindings
    // changes. The second keyboard column, the pads and the mode must all stay at their defaults.
    const KeyConfig c = ReadKeyIni(KeyIni({"17", "31", "32", "30", "57", "28", "42", "29"}, "\n"));
    EXPECT_EQ(c.up[0], 17);
    EXPECT_EQ(c.down[0], 31);
    EXPECT_EQ(c.right[0], 32);
    EXPECT_EQ(c.left[0], 30);
    EXPECT_EQ(c.key1[0], 57);
    EXPECT_EQ(c.key4[0], 29);
    const KeyConfig d = KeyConfigDefaults();
    EXPECT_EQ(c.up[1], d.up[1]);
    EXPECT_EQ(c.key1[1], d.key1[1]);
    EXPECT_EQ(c.pad1[0], d.pad1[0]);
    EXPECT_EQ(c.pad4[1], d.pad4[1]);
    EXPECT_EQ(c.inputMode, 0);
}

// Each case puts one bad value on one line; that binding keeps its default and
// the lines after it are still read.
TEST_F(KeyConfigTest, UnusableValuesKeepTheirDefaults)
{
    struct Case {
        int line;
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {0, "256", "past the keyboard state"},
        {4, "-1", "before the keyboard state"},
        {5, "100000", "far past the keyboard state"},
        {16, "128", "past the button array"},
        {23, "-3", "before the button array"},
        {6, "abc", "not a number"},
        {7, "", "no value at all"},
    };
    for (const Case& k : cases) {
        // Every other binding reads 10 and the mode reads 1. Only the bad line is compared with
        // its default.
        std::vector<std::string> v(25, "10");
        v[24] = "1";
        v[k.line] = k.value;
        const KeyConfig c = ReadKeyIni(KeyIni(v));
        const KeyConfig d = KeyConfigDefaults();
        // got and def list the 25 positions in the file's order, with right before left, so k.line
        // indexes the same binding in both.
        const int* got[] = {&c.up[0], &c.down[0], &c.right[0], &c.left[0], &c.key1[0], &c.key2[0], &c.key3[0],
                            &c.key4[0], &c.up[1], &c.down[1], &c.right[1], &c.left[1], &c.key1[1], &c.key2[1],
                            &c.key3[1], &c.key4[1], &c.pad1[0], &c.pad2[0], &c.pad3[0], &c.pad4[0], &c.pad1[1],
                            &c.pad2[1], &c.pad3[1], &c.pad4[1], &c.inputMode};
        const int* def[] = {&d.up[0], &d.down[0], &d.right[0], &d.left[0], &d.key1[0], &d.key2[0], &d.key3[0],
                            &d.key4[0], &d.up[1], &d.down[1], &d.right[1], &d.left[1], &d.key1[1], &d.key2[1],
                            &d.key3[1], &d.key4[1], &d.pad1[0], &d.pad2[0], &d.pad3[0], &d.pad4[0], &d.pad1[1],
                            &d.pad2[1], &d.pad3[1], &d.pad4[1], &d.inputMode};
        EXPECT_EQ(*got[k.line], *def[k.line]) << k.why;
        // Only the 24 bindings are checked here; the mode is checked after the loop.
        for (int i = 0; i < 24; ++i) {
            if (i == k.line)
                continue;
            EXPECT_EQ(*got[i], 10) << k.why << ", line " << i;
        }
        // The mode is the last line, so reading it as 1 shows the read went on past the bad value.
        EXPECT_EQ(c.inputMode, 1) << k.why;
    }
}

// Every position of the file with a value of its own, so a binding read from
// the wrong position, or a column swapped, shows as a wrong value.
struct Position {
    const char* label;
    int (KeyConfig::*array)[2]; // null for the mode
    int column;
    int value;
};
// Every value is distinct, so a misplaced read shows up as a wrong number. PAD1's 0 and PAD4's 127
// sit at the ends of what the pad lines accept here, beside the rejected -3 and 128.
const Position kPositions[25] = {
    {"UP", &KeyConfig::up, 0, 17},        {"DOWN", &KeyConfig::down, 0, 31},   {"RIGHT", &KeyConfig::right, 0, 32},
    {"LEFT", &KeyConfig::left, 0, 30},    {"KEY1", &KeyConfig::key1, 0, 57},   {"KEY2", &KeyConfig::key2, 0, 28},
    {"KEY3", &KeyConfig::key3, 0, 42},    {"KEY4", &KeyConfig::key4, 0, 29},   {"UP", &KeyConfig::up, 1, 72},
    {"DOWN", &KeyConfig::down, 1, 80},    {"RIGHT", &KeyConfig::right, 1, 77}, {"LEFT", &KeyConfig::left, 1, 75},
    {"KEY1", &KeyConfig::key1, 1, 16},    {"KEY2", &KeyConfig::key2, 1, 18},   {"KEY3", &KeyConfig::key3, 1, 19},
    {"KEY4", &KeyConfig::key4, 1, 20},    {"PAD1", &KeyConfig::pad1, 0, 0},    {"PAD2", &KeyConfig::pad2, 0, 5},
    {"PAD3", &KeyConfig::pad3, 0, 6},     {"PAD4", &KeyConfig::pad4, 0, 127},  {"PAD1", &KeyConfig::pad1, 1, 9},
    {"PAD2", &KeyConfig::pad2, 1, 10},    {"PAD3", &KeyConfig::pad3, 1, 11},   {"PAD4", &KeyConfig::pad4, 1, 12},
    {"MODE", nullptr, 0, 2},
};

int At(const KeyConfig& c, const Position& p)
{
    // The mode has no array, so a null member pointer selects inputMode. Otherwise the column is
    // taken from the member array through the pointer-to-member.
    return p.array == nullptr ? c.inputMode : (c.*(p.array))[p.column];
}

// The 25 records with `between` after each label and `after` after each value.
std::string Records(const std::string& between, const std::string& after)
{
    std::string text;
    for (const Position& p : kPositions)
        text += p.label + between + std::to_string(p.value) + after;
    return text;
}

// The file is a stream of label-and-number pairs: however the white space
// between them falls, every value lands in its own binding.
TEST_F(KeyConfigTest, EveryPositionHoldsItsOwnValueHoweverTheRecordsAreLaidOut)
{
    std::string twoPerLine;
    for (int i = 0; i < 25; ++i)
        twoPerLine += std::string(kPositions[i].label) + " " + std::to_string(kPositions[i].value) + (i % 2 ? "\n" : "  ");
    struct Layout {
        const char* what;
        std::string text;
    };
    // The NUL layouts pass an explicit length, because a literal with an embedded NUL would stop
    // at that NUL if built from a plain const char*.
    const Layout layouts[] = {
        {"one record a line, CR LF", Records("\t", "\r\n")},
        {"one record a line, LF", Records(" ", "\n")},
        {"each record split over two lines", Records("\r\n", "\r\n")},
        {"value after a blank line", Records("\n\n", "\n")},
        {"two records a line", twoPerLine},
        {"all on one line", Records(" ", " ")},
        {"a NUL after each value", Records("\t", std::string("\0\r\n", 3))},
        {"a NUL before each value", Records(std::string(" \0", 2), "\n")},
    };
    for (const Layout& l : layouts) {
        const KeyConfig c = ReadKeyIni(l.text);
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(At(c, kPositions[i]), kPositions[i].value) << l.what << ": line " << i + 1 << " "
                                                                 << kPositions[i].label;
    }
}

TEST_F(KeyConfigTest, OverlongAndBinaryLinesAreSurvived)
{
    // UP is followed by a 5000-character token before its number. The read must get past it and
    // past the binary line, still put 32 into right[0], and leave up and down at their defaults of
    // 200 and 208.
    std::string text = "UP " + std::string(5000, 'x') + " 17\n";
    const char binary[] = "\x01\x02\xff\xfe garbage\n";
    // sizeof binary - 1 drops the literal's terminating NUL.
    text += std::string(binary, sizeof binary - 1);
    text += "RIGHT 32\n";
    const KeyConfig c = ReadKeyIni(text);
    EXPECT_EQ(c.up[0], 200);
    EXPECT_EQ(c.down[0], 208);
    EXPECT_EQ(c.right[0], 32);
}

} // namespace
