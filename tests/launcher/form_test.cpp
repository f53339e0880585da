// The launcher form built in this process: what it reads into the check boxes,
// what it writes when destroyed, its fixed layout, and whether the captions fit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "form1.h"
#include "test_files.h"
#include "test_text.h"

namespace {

class FormTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir cwd{dir.Path()};
};

struct OpenCase {
    const char* name;
    const char* content;  // nullptr: no disp.ini
    int box1, box2;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormOpenTest : public FormTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FormOpenTest, ChecksABoxOnlyForOne)
{
    const OpenCase& c = GetParam();
    if (c.content != nullptr)
        TestWriteFile("disp.ini", c.content);
    std::unique_ptr<TForm1> form(new TForm1());
    EXPECT_EQ(form->CheckBox1->value(), c.box1);
    EXPECT_EQ(form->CheckBox2->value(), c.box2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FormOpenTest,
    ::testing::Values(OpenCase{"NoFile", nullptr, 0, 0},
                      OpenCase{"BothOn", "FULLSCREEN\t1\nTEXMODE\t1\n", 1, 1},
                      OpenCase{"TwoIsNotOn", "FULLSCREEN\t2\nTEXMODE\t1\n", 0, 1},
                      OpenCase{"NegativeIsNotOn", "FULLSCREEN\t-1\nTEXMODE\t0\n", 0, 0},
                      OpenCase{"SwappedKeysByPosition", "TEXMODE\t1\nFULLSCREEN\t0\n", 1, 0},
                      OpenCase{"OneLine", "FULLSCREEN\t1\n", 1, 0},
                      OpenCase{"CrLf", "FULLSCREEN\t0\r\nTEXMODE\t1\r\n", 0, 1}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(FormTest, DestroyingTheFormWritesTheBoxes)
{
    // The 2 must come back as 0: the form writes what it shows.
    TestWriteFile("disp.ini", "FULLSCREEN\t2\nTEXMODE\t1\n");
    std::unique_ptr<TForm1> form(new TForm1());
    EXPECT_EQ(TestReadFile("disp.ini"), "FULLSCREEN\t2\nTEXMODE\t1\n") << "nothing is written while open";
    form->CheckBox2->value(0);
    form.reset();
    EXPECT_EQ(TestReadFile("disp.ini"), "FULLSCREEN\t0\nTEXMODE\t0\n");
}

TEST_F(FormTest, UnwritableFileIsLeftAlone)
{
    ASSERT_EQ(mkdir("disp.ini", 0755), 0);
    std::unique_ptr<TForm1> form(new TForm1());
    EXPECT_EQ(form->CheckBox1->value(), 0);
    form->CheckBox1->value(1);
    form.reset();
    struct stat st {};
    ASSERT_EQ(stat("disp.ini", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(FormTest, MissingPicturesLeaveAPlainForm)
{
    std::unique_ptr<TForm1> form(new TForm1());
    EXPECT_EQ(form->Image1->image(), nullptr);
    TestWriteFile("image", "");  // not even a folder
    std::unique_ptr<TForm1> again(new TForm1());
    EXPECT_EQ(again->Image1->image(), nullptr);
}

TEST_F(FormTest, LoadsTheBackgroundPicture)
{
    ASSERT_EQ(mkdir("image", 0755), 0);
    ASSERT_TRUE(TestWritePng(kFormBackgroundPath, 400, 300));
    std::unique_ptr<TForm1> form(new TForm1());
    ASSERT_NE(form->Image1->image(), nullptr);
    EXPECT_EQ(form->Image1->image()->w(), 400);
    EXPECT_EQ(form->Image1->image()->h(), 300);
}

// The layout is the one users know; a control that moves breaks it.
TEST_F(FormTest, ControlsSitWhereTheLayoutPutsThem)
{
    std::unique_ptr<TForm1> form(new TForm1());
    EXPECT_EQ(form->w(), 400);
    EXPECT_EQ(form->h(), 300);
    EXPECT_STREQ(form->label(), "画面設定");
    EXPECT_STREQ(form->xclass(), "launcher");
    struct {
        Fl_Widget* widget;
        int x, y, w, h;
        const char* caption;
    } controls[] = {
        {form->Image1, 0, 0, 400, 300, nullptr},
        {form->Label1, 90, 120, 225, 12, "(画面モードはＦ４キーでも切り替えられます)"},
        {form->Button1, 50, 200, 191, 25, "ゲーム起動"},
        {form->Button2, 50, 250, 191, 25, "終了"},
        {form->CheckBox1, 70, 100, 191, 17, "常にフルスクリーンモードで起動"},
        {form->CheckBox2, 70, 150, 201, 17, "VRAM節約モード(画質が落ちます)"},
    };
    int index = 0;
    for (const auto& c : controls) {
        SCOPED_TRACE(index);
        // Creation order is also the tab order after the picture and the label.
        EXPECT_EQ(form->find(c.widget), index++);
        EXPECT_EQ(c.widget->x(), c.x);
        EXPECT_EQ(c.widget->y(), c.y);
        EXPECT_EQ(c.widget->w(), c.w);
        EXPECT_EQ(c.widget->h(), c.h);
        if (c.caption != nullptr) {
            EXPECT_STREQ(c.widget->label(), c.caption);
        }
    }
}

// FLTK does not clip these captions, so one that is too wide would run past
// its pale background (or over the next control). Measured with the real font,
// hence a display is needed.
TEST_F(FormTest, CaptionsFitTheirControls)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display to measure text on";
    std::unique_ptr<TForm1> form(new TForm1());
    // A left-aligned label starts 3 pixels in; a check box's caption starts
    // after the 12-pixel box and 2 pixels either side of it.
    struct {
        Fl_Widget* widget;
        int start;
    } captions[] = {
        {form->Label1, 3},
        {form->CheckBox1, 12 + 2 * 2 + 3},
        {form->CheckBox2, 12 + 2 * 2 + 3},
        {form->Button1, 0},
        {form->Button2, 0},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.widget->label());
        TestTextSize size = TestMeasureText(c.widget->label(), 12);
        EXPECT_LE(c.start + size.width, c.widget->w());
        // The one-line label is exactly as tall as the font size; the font's
        // line height is allowed to spill a little, as the glyphs do not.
        EXPECT_LE(size.height, c.widget->h() + 4);
    }
}

} // namespace
