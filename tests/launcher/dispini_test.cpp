// disp.ini reading and writing: values by position, odd files, long keys,
// CR LF line ends, files that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "disp_ini.h"
#include "test_files.h"

namespace {

struct ReadCase {
    const char* name;
    const char* content;  // nullptr: no file at all
    int full;             // expected values; both start at -7 to see what is left untouched
    int tex;
    int count;
};

const std::string kLongKey(2000, 'K');

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class DispIniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DispIniReadTest, ReadsValuesByPosition)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    std::string path = dir.File("disp.ini");
    if (c.content != nullptr)
        TestWriteFile(path, c.content);
    int full = -7;
    int tex = -7;
    EXPECT_EQ(DispIniRead(path.c_str(), &full, &tex), c.count);
    EXPECT_EQ(full, c.full);
    EXPECT_EQ(tex, c.tex);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DispIniReadTest,
    ::testing::Values(
        ReadCase{"AsWritten", "FULLSCREEN\t1\nTEXMODE\t0\n", 1, 0, 2},
        ReadCase{"BothOn", "FULLSCREEN\t1\nTEXMODE\t1\n", 1, 1, 2},
        // The keys are ignored: the first value is always the full-screen one.
        ReadCase{"SwappedLines", "TEXMODE\t1\nFULLSCREEN\t0\n", 1, 0, 2},
        ReadCase{"OneLine", "FULLSCREEN\t1\n", 1, -7, 1},
        ReadCase{"Missing", nullptr, -7, -7, 0},
        ReadCase{"Empty", "", -7, -7, 0},
        ReadCase{"CrLf", "FULLSCREEN\t1\r\nTEXMODE\t1\r\n", 1, 1, 2},
        ReadCase{"NoFinalNewline", "FULLSCREEN 0\nTEXMODE 1", 0, 1, 2},
        ReadCase{"SpacesAndBlankLines", "\n  FULLSCREEN   2 \n\n TEXMODE  -1\n", 2, -1, 2},
        // A value that does not parse leaves its variable alone and the next
        // record starts where the scan stopped, as two scans in a row would.
        ReadCase{"FirstValueBad", "FULLSCREEN x\nTEXMODE 1\n", -7, -7, 0},
        ReadCase{"SecondValueBad", "FULLSCREEN 1\nTEXMODE x\n", 1, -7, 1},
        ReadCase{"KeyOnly", "FULLSCREEN\n", -7, -7, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A key far longer than the 512-byte buffer must be skipped, not copied: the
// values after it still arrive (and AddressSanitizer would catch an overrun).
TEST(DispIniLongKey, LongKeysAreSkippedWithoutOverrun)
{
    struct {
        std::string content;
        int full, tex;
    } cases[] = {
        {kLongKey + "\t1\nTEXMODE\t1\n", 1, 1},
        {"FULLSCREEN\t0\n" + kLongKey + " 1\n", 0, 1},
        {std::string(511, 'A') + " 1\n" + std::string(512, 'B') + " 1\n", 1, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.File("disp.ini");
        TestWriteFile(path, c.content);
        int full = -7;
        int tex = -7;
        EXPECT_EQ(DispIniRead(path.c_str(), &full, &tex), 2);
        EXPECT_EQ(full, c.full);
        EXPECT_EQ(tex, c.tex);
    }
}

TEST(DispIniWrite, WritesExactBytesAndTruncates)
{
    struct {
        bool full, tex;
        const char* bytes;
    } cases[] = {
        {false, false, "FULLSCREEN\t0\nTEXMODE\t0\n"},
        {true, false, "FULLSCREEN\t1\nTEXMODE\t0\n"},
        {false, true, "FULLSCREEN\t0\nTEXMODE\t1\n"},
        {true, true, "FULLSCREEN\t1\nTEXMODE\t1\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.File("disp.ini");
        // A longer old file must not leave a tail behind.
        TestWriteFile(path, std::string(300, '#') + "\n");
        EXPECT_EQ(DispIniWrite(path.c_str(), c.full, c.tex), 0);
        EXPECT_EQ(TestReadFile(path), c.bytes);
        int full = -7;
        int tex = -7;
        EXPECT_EQ(DispIniRead(path.c_str(), &full, &tex), 2);
        EXPECT_EQ(full, c.full ? 1 : 0);
        EXPECT_EQ(tex, c.tex ? 1 : 0);
    }
}

// Tests run as root, so file permissions stop nothing: a folder in the file's
// place is what makes it unwritable here.
TEST(DispIniWrite, UnwritableFileReportsFailureAndKeepsWhatIsThere)
{
    TempDir dir;
    std::string path = dir.File("disp.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(DispIniWrite(path.c_str(), true, true), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    int full = -7;
    int tex = -7;
    EXPECT_EQ(DispIniRead(path.c_str(), &full, &tex), 0);
    EXPECT_EQ(full, -7);
    EXPECT_EQ(tex, -7);

    EXPECT_EQ(DispIniWrite(dir.File("no/such/folder/disp.ini").c_str(), false, false), 1);
}

} // namespace
