// The launcher form built in this process: what it reads into the check boxes
// and the player's settings, what it writes when destroyed, its fixed layout,
// the captions in both languages, and whether they fit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <FL/Fl.H>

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

// The heading in the picture follows the language: a language's own picture
// is taken where it exists, the original elsewhere.
TEST_F(FormTest, TakesTheLanguagesOwnBackgroundWhereThereIsOne)
{
    ASSERT_EQ(mkdir("image", 0755), 0);
    ASSERT_EQ(mkdir("image/en", 0755), 0);
    ASSERT_TRUE(TestWritePng(kFormBackgroundPath, 400, 300));
    ASSERT_TRUE(TestWritePng("image/en/launcher_bg.png", 400, 299));
    const struct {
        UiLanguage language;
        int height;
    } cases[] = {{UiLanguage::English, 299}, {UiLanguage::Japanese, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(UiLanguageCode(c.language));
        std::unique_ptr<TForm1> form(new TForm1(c.language));
        ASSERT_NE(form->Image1->image(), nullptr);
        EXPECT_EQ(form->Image1->image()->h(), c.height);
    }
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

struct OptionsCase {
    const char* name;
    const char* content;  // nullptr: no options.ini
    int sizeItem, smoothItem, music, effects;
};

void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormOptionsTest : public FormTest, public ::testing::WithParamInterface<OptionsCase> {};

// The choice lists 1x, 2x, 3x and "fit the screen" (0 in the file).
TEST_P(FormOptionsTest, ShowsTheSettingsOrTheDefaults)
{
    const OptionsCase& c = GetParam();
    if (c.content != nullptr)
        TestWriteFile("options.ini", c.content);
    std::unique_ptr<TForm1> form(new TForm1(UiLanguage::Japanese));
    EXPECT_EQ(form->SizeChoice->value(), c.sizeItem);
    EXPECT_EQ(form->SmoothChoice->value(), c.smoothItem);
    EXPECT_EQ(form->MusicVolume->value(), c.music);
    EXPECT_EQ(form->EffectsVolume->value(), c.effects);
    // The number boxes show the same.
    EXPECT_EQ(std::atoi(form->MusicNumber->value()), c.music);
    EXPECT_EQ(std::atoi(form->EffectsNumber->value()), c.effects);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FormOptionsTest,
    ::testing::Values(OptionsCase{"NoFile", nullptr, 0, 0, 100, 100},
                      OptionsCase{"Fit", "WINDOWSCALE 0\nSMOOTH 1\nMUSICVOLUME 0\nSEVOLUME 35\n", 3, 1, 0, 35},
                      OptionsCase{"ThreeTimes", "WINDOWSCALE 3\nSMOOTH 0\nMUSICVOLUME 80\nSEVOLUME 100\n", 2, 0, 80, 100},
                      OptionsCase{"Damaged", "WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 180\nSEVOLUME 35\n", 0, 0, 100, 100}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

TEST_F(FormTest, DestroyingTheFormWritesTheSettingsBesideDispIni)
{
    TestWriteFile("options.ini", "WINDOWSCALE 2\nSMOOTH 0\nMUSICVOLUME 80\nSEVOLUME 100\n");
    std::unique_ptr<TForm1> form(new TForm1(UiLanguage::Japanese));
    form->CheckBox1->value(1);
    form->SizeChoice->value(3);
    form->SmoothChoice->value(1);
    form->MusicVolume->value(0);
    form->EffectsVolume->value(45);
    form.reset();
    // disp.ini keeps its designed two lines, whatever else is chosen.
    EXPECT_EQ(TestReadFile("disp.ini"), "FULLSCREEN\t1\nTEXMODE\t0\n");
    EXPECT_EQ(TestReadFile("options.ini"), "WINDOWSCALE\t0\nSMOOTH\t1\nMUSICVOLUME\t0\nSEVOLUME\t45\n");
}

// The number box takes typing (clamped to 100) and sets the slider, which the
// file then gets; Up and Down in the box and the slider's arrow keys step by 5;
// a box left empty shows the slider's value again.
TEST_F(FormTest, VolumesTakeTypingAndStepByFive)
{
    std::unique_ptr<TForm1> form(new TForm1(UiLanguage::English));
    struct Step {
        const char* what;
        std::function<void()> act;
        double music;
        const char* shown;
    };
    auto type = [&](const char* text) {
        form->MusicNumber->value(text);
        form->MusicNumber->do_callback();
    };
    auto key = [&](Fl_Widget* w, int keysym) {
        Fl::e_keysym = keysym;
        w->handle(FL_KEYBOARD);
    };
    const Step steps[] = {
        {"typed 37", [&] { type("37"); }, 37, "37"},
        {"Up in the box", [&] { key(form->MusicNumber, FL_Up); }, 40, "40"},
        {"Down in the box", [&] { key(form->MusicNumber, FL_Down); }, 35, "35"},
        {"typed 250", [&] { type("250"); }, 100, "100"},
        {"Up at the top", [&] { key(form->MusicNumber, FL_Up); }, 100, "100"},
        {"Left on the slider", [&] { key(form->MusicVolume, FL_Left); }, 95, "95"},
        {"typed 0", [&] { type("0"); }, 0, "0"},
        {"Down at the bottom", [&] { key(form->MusicNumber, FL_Down); }, 0, "0"},
        {"Right on the slider", [&] { key(form->MusicVolume, FL_Right); }, 5, "5"},
        {"typed 63", [&] { type("63"); }, 63, "63"},
        {"emptied", [&] { type(""); }, 63, ""},
        {"left empty", [&] { form->MusicNumber->handle(FL_UNFOCUS); }, 63, "63"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(form->MusicVolume->value(), s.music);
        EXPECT_STREQ(form->MusicNumber->value(), s.shown);
    }
    EXPECT_EQ(form->EffectsVolume->value(), 100) << "the other volume is left alone";
    form.reset();
    EXPECT_EQ(TestReadFile("options.ini"), "WINDOWSCALE\t1\nSMOOTH\t0\nMUSICVOLUME\t63\nSEVOLUME\t100\n");
}

// The game's own choice in options.ini, which the form does not show, is kept
// as the file has it when the form writes.
TEST_F(FormTest, TheHitBoxChoiceIsKept)
{
    TestWriteFile("options.ini", "WINDOWSCALE 2\nSMOOTH 0\nMUSICVOLUME 80\nSEVOLUME 100\n");
    std::unique_ptr<TForm1> form(new TForm1(UiLanguage::Japanese));
    // The game, started meanwhile, shows the hit box.
    TestWriteFile("options.ini", "WINDOWSCALE 2\nSMOOTH 0\nMUSICVOLUME 80\nSEVOLUME 100\nHITBOX 1\n");
    form->EffectsVolume->value(45);
    form.reset();
    EXPECT_EQ(TestReadFile("options.ini"), "WINDOWSCALE\t2\nSMOOTH\t0\nMUSICVOLUME\t80\nSEVOLUME\t45\nHITBOX\t1\n");
}

TEST_F(FormTest, UntouchedSettingsWriteBackAsTheyWere)
{
    // Each of the four sizes survives a round trip through the form.
    for (int scale = 0; scale <= 3; ++scale) {
        SCOPED_TRACE(scale);
        const std::string file = "WINDOWSCALE\t" + std::to_string(scale) +
                                 "\nSMOOTH\t1\nMUSICVOLUME\t5\nSEVOLUME\t95\n";
        TestWriteFile("options.ini", file);
        std::unique_ptr<TForm1>(new TForm1(UiLanguage::English)).reset();
        EXPECT_EQ(TestReadFile("options.ini"), file);
    }
}

// The designed controls are placed as ever (above); the additions sit on the
// panel's free space, clear of every designed control and of each other.
TEST_F(FormTest, AddedControlsUseTheFreeSpaceOfThePanel)
{
    std::unique_ptr<TForm1> form(new TForm1(UiLanguage::Japanese));
    const std::vector<Fl_Widget*> designed = {form->Label1, form->Button1, form->Button2,
                                              form->CheckBox1, form->CheckBox2};
    const std::vector<Fl_Widget*> added = {form->SizeLabel,    form->SizeChoice,  form->SmoothChoice,
                                           form->MusicLabel,   form->MusicNumber, form->MusicVolume,
                                           form->EffectsLabel, form->EffectsNumber, form->EffectsVolume,
                                           form->ControlsButton, form->ReplaysButton};
    auto overlap = [](Fl_Widget* a, Fl_Widget* b) {
        return a->x() < b->x() + b->w() && b->x() < a->x() + a->w() && a->y() < b->y() + b->h() &&
               b->y() < a->y() + a->h();
    };
    for (size_t i = 0; i < added.size(); ++i) {
        Fl_Widget* a = added[i];
        SCOPED_TRACE(i);
        // The panel of the background picture: x 38-328, y 88-286.
        EXPECT_GE(a->x(), 40);
        EXPECT_LE(a->x() + a->w(), 326);
        EXPECT_GE(a->y(), 90);
        EXPECT_LE(a->y() + a->h(), 284);
        for (Fl_Widget* d : designed)
            EXPECT_FALSE(overlap(a, d)) << d->label();
        for (size_t j = i + 1; j < added.size(); ++j)
            EXPECT_FALSE(overlap(a, added[j])) << j;
        // After the designed controls in tab order.
        EXPECT_GT(form->find(a), form->find(form->CheckBox2));
    }
    // The controls button stays last (Shift+Tab from the start button), the
    // replays button just before it.
    EXPECT_EQ(form->find(form->ControlsButton), form->children() - 1);
    EXPECT_EQ(form->find(form->ReplaysButton), form->children() - 2);
}

struct CaptionCase {
    UiLanguage language;
    const char* hint;
    const char* start;
    const char* quit;
    const char* fullScreen;
    const char* vramSaving;
    const char* fit;
    const char* music;
    const char* replays;
};

// Japanese is the original; English is the one translation. The window's
// title stays as designed in both.
TEST_F(FormTest, CaptionsFollowTheLanguage)
{
    const CaptionCase cases[] = {
        {UiLanguage::Japanese, "(画面モードはＦ４キーでも切り替えられます)", "ゲーム起動", "終了",
         "常にフルスクリーンモードで起動", "VRAM節約モード(画質が落ちます)", "画面に合わせる", "音楽", "リプレイ"},
        {UiLanguage::English, "(F4 also switches the screen mode)", "Start the game", "Quit",
         "Always start in full screen", "Save VRAM (lower quality)", "Fit screen", "Music", "Replays"},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(UiLanguageCode(c.language));
        std::unique_ptr<TForm1> form(new TForm1(c.language));
        EXPECT_STREQ(form->label(), "画面設定");
        EXPECT_STREQ(form->Label1->label(), c.hint);
        EXPECT_STREQ(form->Button1->label(), c.start);
        EXPECT_STREQ(form->Button2->label(), c.quit);
        EXPECT_STREQ(form->CheckBox1->label(), c.fullScreen);
        EXPECT_STREQ(form->CheckBox2->label(), c.vramSaving);
        EXPECT_STREQ(form->SizeChoice->text(3), c.fit);
        EXPECT_STREQ(form->MusicLabel->label(), c.music);
        EXPECT_STREQ(form->ReplaysButton->label(), c.replays);
    }
}

// The check boxes' captions are drawn on the panel, not on a box of their own.
TEST_F(FormTest, CheckBoxesHaveNoGroundOfTheirOwn)
{
    std::unique_ptr<TForm1> form(new TForm1(UiLanguage::Japanese));
    EXPECT_EQ(form->CheckBox1->box(), FL_NO_BOX);
    EXPECT_EQ(form->CheckBox2->box(), FL_NO_BOX);
}

// FLTK does not clip these captions, so one that is too wide would run past
// its pale background (or over the next control). Measured with the real font,
// hence a display is needed.
TEST_F(FormTest, CaptionsFitTheirControls)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display to measure text on";
    for (UiLanguage language : {UiLanguage::Japanese, UiLanguage::English}) {
        SCOPED_TRACE(UiLanguageCode(language));
        std::unique_ptr<TForm1> form(new TForm1(language));
        // A left-aligned label starts 3 pixels in; a check box's caption starts
        // after the 12-pixel box and 2 pixels either side of it; a choice's
        // text starts 3 pixels in and its arrow takes the last 20.
        struct {
            const char* text;
            Fl_Widget* widget;
            int start, end;
        } captions[] = {
            {form->Label1->label(), form->Label1, 3, 0},
            {form->CheckBox1->label(), form->CheckBox1, 12 + 2 * 2 + 3, 0},
            {form->CheckBox2->label(), form->CheckBox2, 12 + 2 * 2 + 3, 0},
            {form->Button1->label(), form->Button1, 0, 0},
            {form->Button2->label(), form->Button2, 0, 0},
            {form->SizeLabel->label(), form->SizeLabel, 3, 0},
            {form->MusicLabel->label(), form->MusicLabel, 3, 0},
            {form->EffectsLabel->label(), form->EffectsLabel, 3, 0},
            {form->SizeChoice->text(0), form->SizeChoice, 3, 20},
            {form->SizeChoice->text(3), form->SizeChoice, 3, 20},
            {form->SmoothChoice->text(0), form->SmoothChoice, 3, 20},
            {form->SmoothChoice->text(1), form->SmoothChoice, 3, 20},
            {form->ReplaysButton->label(), form->ReplaysButton, 0, 0},
        };
        for (const auto& c : captions) {
            SCOPED_TRACE(c.text);
            TestTextSize size = TestMeasureText(c.text, 12);
            EXPECT_LE(c.start + size.width + c.end, c.widget->w());
            // The one-line label is exactly as tall as the font size; the font's
            // line height is allowed to spill a little, as the glyphs do not.
            EXPECT_LE(size.height, c.widget->h() + 4);
        }
    }
}

} // namespace
