// options.ini: a whole file is taken, anything damaged gives the defaults and
// never a part of the file; the writer's output reads back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "options.h"
#include "test_files.h"

namespace {

// Every valid line holds a value other than its default, so a damaged file
// that leaked any one of them into the result would show.
const char* const kWhole = "WINDOWSCALE\t2\nSMOOTH\t1\nMUSICVOLUME\t40\nSEVOLUME\t30\n";

// One file's expected result: taken is what OptionsRead must return, then the values it must
// leave.
struct ReadCase {
    const char* name;
    std::string content;  // "<none>": no file at all
    bool taken;
    int scale, smooth, music, effects;
    // Defaults to off, so every case that names no hit box, DEFAULTS ones included, expects 0.
    int hitBox = 0;
};

// Lets Google Test show a case by its name in failure messages instead of its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The defaults: the game as designed.
#define DEFAULTS false, 1, 0, 100, 100

// HugeNumber is 2^32 + 40, so a reader that wrapped at 32 bits would see the valid 40. NulByte
// keeps its NUL because the string is built with a length of 51, 50 characters plus the NUL. Every
// refused case must yield the defaults, never a mix.
const ReadCase kReadCases[] = {
    {"NoFile", "<none>", DEFAULTS},
    {"Whole", kWhole, true, 2, 1, 40, 30},
    {"SpacesCrLfAnyOrderBlankLines",
     "\r\n  SEVOLUME 0 \r\nMUSICVOLUME   100\r\n\r\nSMOOTH 0\r\nWINDOWSCALE 0\r\n", true, 0, 0, 100, 0},
    {"NoFinalLineEnd", "WINDOWSCALE 3\nSMOOTH 1\nMUSICVOLUME 0\nSEVOLUME 100", true, 3, 1, 0, 100},
    {"Empty", "", DEFAULTS},
    {"OnlyBlankLines", "\n \r\n\t\n", DEFAULTS},
    {"KeyMissing", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 40\n", DEFAULTS},
    {"KeyTwice", std::string(kWhole) + "SMOOTH 1\n", DEFAULTS},
    {"UnknownKey", std::string(kWhole) + "FULLSCREEN 1\n", DEFAULTS},
    {"LowerCaseKey", "windowscale 2\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"ScaleTooBig", "WINDOWSCALE 4\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"SmoothTwo", "WINDOWSCALE 2\nSMOOTH 2\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"VolumeOver100", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 101\nSEVOLUME 30\n", DEFAULTS},
    {"NegativeVolume", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME -1\n", DEFAULTS},
    {"PlusSign", "WINDOWSCALE +2\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"HugeNumber", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 4294967336\nSEVOLUME 30\n", DEFAULTS},
    {"NotANumber", "WINDOWSCALE 2\nSMOOTH yes\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"TrailingJunk", "WINDOWSCALE 2x\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"TwoValues", "WINDOWSCALE 2 3\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"KeyWithoutValue", "WINDOWSCALE 2\nSMOOTH\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"KeyGluedToValue", "WINDOWSCALE2\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n", DEFAULTS},
    {"CutMidLine", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 40\nSEVOL", DEFAULTS},
    {"NulByte", std::string("WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 40\nSEVOLUME 30\n\0", 51), DEFAULTS},
    {"Oversized", std::string(kWhole) + std::string(2000, '\n'), DEFAULTS},
    {"DispIniInstead", "FULLSCREEN\t1\nTEXMODE\t0\n", DEFAULTS},
    // HITBOX came later: a file may have it once, or not at all.
    {"HitBoxOn", std::string(kWhole) + "HITBOX\t1\n", true, 2, 1, 40, 30, 1},
    {"HitBoxOff", "HITBOX 0\r\n" + std::string(kWhole), true, 2, 1, 40, 30, 0},
    {"HitBoxTwice", std::string(kWhole) + "HITBOX 1\nHITBOX 1\n", DEFAULTS},
    {"HitBoxTwo", std::string(kWhole) + "HITBOX 2\n", DEFAULTS},
    {"HitBoxWithoutTheOthers", "HITBOX 1\n", DEFAULTS},
};

// Each case gets its own TempDir member, so no case sees another's file.
class OptionsReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    TempDir dir;
};

TEST_P(OptionsReadTest, TakesAWholeFileOrNothing)
{
    const ReadCase& c = GetParam();
    const std::string path = dir.File("options.ini");
    if (c.content != "<none>")
        TestWriteFile(path, c.content);
    Options read;
    // Start from values that are neither the file's nor the defaults.
    read.windowScale = 3;
    read.smooth = 1;
    read.musicVolume = 7;
    read.effectsVolume = 7;
    // This starts from the opposite of the expected hit box, so a reader that left the field
    // untouched fails.
    read.hitBox = 1 - c.hitBox;
    // The return value and every field are checked. A refused file must overwrite the start values
    // with the defaults, not leave them.
    EXPECT_EQ(OptionsRead(path.c_str(), &read), c.taken);
    EXPECT_EQ(read.windowScale, c.scale);
    EXPECT_EQ(read.smooth, c.smooth);
    EXPECT_EQ(read.musicVolume, c.music);
    EXPECT_EQ(read.effectsVolume, c.effects);
    EXPECT_EQ(read.hitBox, c.hitBox);
}

// The case's name becomes the test's suffix, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, OptionsReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

// A folder where the file should be counts as unreadable. The reader returns false and still sets
// the defaults: music goes from 7 to 100.
TEST(OptionsFileTest, AFolderInItsPlaceGivesTheDefaults)
{
    TempDir dir;
    const std::string path = dir.File("options.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    Options read;
    read.musicVolume = 7;
    EXPECT_FALSE(OptionsRead(path.c_str(), &read));
    EXPECT_EQ(read.musicVolume, 100);
}

TEST(OptionsFileTest, WritesFourLinesThatReadBack)
{
    TempDir dir;
    const std::string path = dir.File("options.ini");
    Options o;
    o.windowScale = 0;
    o.smooth = 1;
    o.musicVolume = 0;
    o.effectsVolume = 55;
    // A return of 0 means the file was written. Lines are tab-separated, in a fixed order.
    ASSERT_EQ(OptionsWrite(path.c_str(), o), 0);
    EXPECT_EQ(TestReadFile(path), "WINDOWSCALE\t0\nSMOOTH\t1\nMUSICVOLUME\t0\nSEVOLUME\t55\n");
    Options back;
    EXPECT_TRUE(OptionsRead(path.c_str(), &back));
    EXPECT_EQ(back.windowScale, 0);
    EXPECT_EQ(back.smooth, 1);
    EXPECT_EQ(back.musicVolume, 0);
    EXPECT_EQ(back.effectsVolume, 55);
}

// The hit box's line only when on: the file of a player who never showed it
// stays as earlier versions, which know no HITBOX, wrote and read it.
TEST(OptionsFileTest, WritesTheHitBoxLineOnlyWhenOn)
{
    TempDir dir;
    const std::string path = dir.File("options.ini");
    // A default-constructed Options writes scale 1, smooth 0 and both volumes at 100, the same as
    // the DEFAULTS the reader gives.
    Options o;
    o.hitBox = 1;
    ASSERT_EQ(OptionsWrite(path.c_str(), o), 0);
    EXPECT_EQ(TestReadFile(path), "WINDOWSCALE\t1\nSMOOTH\t0\nMUSICVOLUME\t100\nSEVOLUME\t100\nHITBOX\t1\n");
    Options back;
    EXPECT_TRUE(OptionsRead(path.c_str(), &back));
    EXPECT_EQ(back.hitBox, 1);
    o.hitBox = 0;
    ASSERT_EQ(OptionsWrite(path.c_str(), o), 0);
    EXPECT_EQ(TestReadFile(path), "WINDOWSCALE\t1\nSMOOTH\t0\nMUSICVOLUME\t100\nSEVOLUME\t100\n");
}

// The writer clamps each value to the range the reader accepts: 9 becomes 3, -3 becomes 0, 250
// becomes 100 and -1 becomes 0.
TEST(OptionsFileTest, WritesValuesClampedIntoRange)
{
    TempDir dir;
    const std::string path = dir.File("options.ini");
    Options o;
    o.windowScale = 9;
    o.smooth = -3;
    o.musicVolume = 250;
    o.effectsVolume = -1;
    ASSERT_EQ(OptionsWrite(path.c_str(), o), 0);
    EXPECT_EQ(TestReadFile(path), "WINDOWSCALE\t3\nSMOOTH\t0\nMUSICVOLUME\t100\nSEVOLUME\t0\n");
}

TEST(OptionsFileTest, AnUnwritablePlaceIsReported)
{
    TempDir dir;
    const std::string path = dir.File("options.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    // A folder at the path makes the write fail, reported as 1.
    EXPECT_EQ(OptionsWrite(path.c_str(), Options()), 1);
}

} // namespace
