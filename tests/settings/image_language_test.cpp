// The game's file names on this system: backslashes become slashes, and with a
// language set a picture right in image\ comes from image/<language>/ when that
// file exists, else the designed one; no other name changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "test_files.h"
#include "winpath.h"

namespace {

class ImageLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"image", "image/en", "image/en/sub", "image/sub", "sound", "sound/en"})
            ASSERT_EQ(mkdir(folder, 0755), 0) << folder;
        for (const char* file : {"image/menu01.png", "image/en/menu01.png", "image/title.png",
                                 "image/en/menu02.fzl", "image/sub/x.png", "image/en/sub/x.png",
                                 "sound/push.wav", "sound/en/push.wav", "image/en/en"})
            TestWriteFile(file, "x");
        ASSERT_EQ(mkdir("image/en/rank.png", 0755), 0);
    }
    void TearDown() override { WinPathSetImageLanguage(nullptr); }

    TempDir dir;
    ScopedChdir cwd{dir.Path()};
};

TEST_F(ImageLanguageTest, PrefersTheLanguagesOwnPicture)
{
    struct {
        const char* language;
        const char* name;
        const char* expected;
    } cases[] = {
        {nullptr, "image\\menu01.png", "image/menu01.png"},
        {"", "image\\menu01.png", "image/menu01.png"},
        {"en", "image\\menu01.png", "image/en/menu01.png"},
        {"en", "image/menu01.png", "image/en/menu01.png"},
        // None of its own: the designed picture.
        {"en", "image\\title.png", "image/title.png"},
        {"fr", "image\\menu01.png", "image/menu01.png"},
        // The FZL fall-back name finds the language's FZL file the same way.
        {"en", "image\\menu02.fzl", "image/en/menu02.fzl"},
        // A folder is no picture.
        {"en", "image\\rank.png", "image/rank.png"},
        // Only pictures right in image\, and nothing else.
        {"en", "image\\sub\\x.png", "image/sub/x.png"},
        {"en", "image\\en\\menu01.png", "image/en/menu01.png"},
        {"en", "sound\\push.wav", "sound/push.wav"},
        {"en", "disp.ini", "disp.ini"},
        {"en", "images\\menu01.png", "images/menu01.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language != nullptr ? c.language : "(none)") + " " + c.name);
        WinPathSetImageLanguage(c.language);
        EXPECT_EQ(WinPathToNative(c.name), c.expected);
    }
}

TEST_F(ImageLanguageTest, FilesOpenFromTheChosenPlace)
{
    TestWriteFile("image/en/menu01.png", "english");
    TestWriteFile("image/menu01.png", "original");
    for (const char* language : {"en", ""}) {
        WinPathSetImageLanguage(language);
        FILE* f = WinFileOpen("image\\menu01.png", "rb");
        ASSERT_NE(f, nullptr);
        char text[16] = {};
        fread(text, 1, sizeof text - 1, f);
        fclose(f);
        EXPECT_STREQ(text, language[0] != '\0' ? "english" : "original");
    }
}

} // namespace
