// The launcher form: layout, captions, colours and its four handlers.
#include "form1.h"

#include <FL/Fl.H>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "controls_page.h"
#include "disp_ini.h"
#include "launch_game.h"
#include "launcher_display.h"
#include "launcher_panel.h"
#include "options.h"
#include "replays_page.h"

const char* const kFormBackgroundPath = "image/launcher_bg.png";
const char* const kFormIconPath = "image/icon_launcher.png";

TForm1* Form1 = nullptr;

namespace {

// Every caption in both languages; Japanese is the original. The window's
// title stays "画面設定", as designed, in every language.
struct FormCaptions {
    const char* hint;
    const char* start;
    const char* quit;
    const char* fullScreen;
    const char* vramSaving;
    const char* size;
    const char* sizes[4];  // 1x, 2x, 3x, fit the screen
    const char* scalings[2];  // sharp, smooth
    const char* music;
    const char* effects;
};

const FormCaptions kJapanese = {
    "(画面モードはＦ４キーでも切り替えられます)",
    "ゲーム起動",
    "終了",
    "常にフルスクリーンモードで起動",
    "VRAM節約モード(画質が落ちます)",
    "画面サイズ",
    {"1倍", "2倍", "3倍", "画面に合わせる"},
    {"くっきり", "なめらか"},
    "音楽",
    "効果音",
};

const FormCaptions kEnglish = {
    "(F4 also switches the screen mode)",
    "Start the game",
    "Quit",
    "Always start in full screen",
    "Save VRAM (lower quality)",
    "Window",
    {"1x", "2x", "3x", "Fit screen"},
    {"Sharp", "Smooth"},
    "Music",
    "Effects",
};

const FormCaptions& FormCaptionsFor(UiLanguage language)
{
    return language == UiLanguage::English ? kEnglish : kJapanese;
}

const int kClientWidth = 400;
const int kClientHeight = 300;
const int kFontSize = 12;
// The classic dialog colours: button face grey, and the pale yellow of
// tool-tips behind the hint line.
const Fl_Color kColorBtnFace = fl_rgb_color(240, 240, 240);
const Fl_Color kColorInfoBk = fl_rgb_color(255, 255, 225);

// The default sans font has no Japanese glyphs. IPA P Gothic has the metrics
// the layout was drawn for; the leading space keeps FLTK from reading the "I"
// as an italic marker.
void FormSetFont()
{
    Fl::set_font(FL_HELVETICA, " IPAPGothic");
    FL_NORMAL_SIZE = kFontSize;
}

// The background: drawn from the top-left corner and cut at the edges, never
// scaled or inset (a plain box would start a left-aligned image 3 pixels in).
class FormPicture : public Fl_Box {
public:
    FormPicture(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override
    {
        draw_box();
        if (image() != nullptr)
            image()->draw(x(), y(), w(), h(), 0, 0);
    }
};

void FormButton1Cb(Fl_Widget*, void* form)
{
    static_cast<TForm1*>(form)->Button1Click();
}

void FormButton2Cb(Fl_Widget*, void* form)
{
    static_cast<TForm1*>(form)->Button2Click();
}

// A check box, caption left-aligned after the box.
Fl_Check_Button* FormCheckBox(int x, int y, int w, int h, const char* caption)
{
    Fl_Check_Button* box = new PanelCheckBox(x, y, w, h, caption);
    box->labelsize(kFontSize);
    return box;
}

// A caption on the panel, for a control that has none of its own.
Fl_Box* FormCaption(int x, int y, int w, int h, const char* caption)
{
    Fl_Box* box = new PanelCaption(x, y, w, h, caption);
    box->labelsize(kFontSize);
    box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    return box;
}

Fl_Choice* FormChoice(int x, int y, int w, const char* const* items, int count)
{
    Fl_Choice* choice = new Fl_Choice(x, y, w, 20);
    choice->textsize(kFontSize);
    choice->color(kColorBtnFace);
    // No caption holds '/', '&' or '|', which add() would read as menu syntax.
    for (int i = 0; i < count; ++i)
        choice->add(items[i]);
    return choice;
}

// A volume's number box: typing sets its slider (clamped to 0-100), Up and
// Down step it by 5 as the slider's arrow keys do, and leaving the box shows
// the slider's value again (after an empty or cut-short entry).
class VolumeNumber : public Fl_Int_Input {
public:
    VolumeNumber(int x, int y, int w, int h) : Fl_Int_Input(x, y, w, h) {}
    Fl_Slider* slider = nullptr;

    void Show()
    {
        char text[8];
        snprintf(text, sizeof text, "%d", static_cast<int>(slider->value() + 0.5));
        value(text);
    }

    void Typed()
    {
        const char* text = value();
        if (text[0] == '\0' || text[0] == '-')
            return;
        int v = std::atoi(text);
        if (v > 100) {
            v = 100;
            value("100");
        }
        slider->value(v);
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
            slider->value(slider->clamp(slider->increment(slider->value(), Fl::event_key() == FL_Up ? 1 : -1)));
            Show();
            return 1;
        }
        if (event == FL_UNFOCUS)
            Show();
        return Fl_Int_Input::handle(event);
    }
};

void FormVolumeNumberCb(Fl_Widget* w, void*)
{
    static_cast<VolumeNumber*>(w)->Typed();
}

void FormVolumeSliderCb(Fl_Widget*, void* number)
{
    static_cast<VolumeNumber*>(number)->Show();
}

// A volume's slider (80 pixels: 4 for each step of 5) under its caption row,
// and the number box at the row's right end.
Fl_Slider* FormVolumeSlider(int x, int y, const char* caption, Fl_Int_Input** numberOut)
{
    VolumeNumber* number = new VolumeNumber(x + 46, y - 2, 34, 18);
    number->textsize(11);
    number->maximum_size(3);
    number->when(FL_WHEN_CHANGED);
    number->callback(FormVolumeNumberCb);
    number->copy_label(caption);
    number->labeltype(FL_NO_LABEL);
    Fl_Slider* slider = new Fl_Slider(x, y + 18, 80, 16);
    slider->type(FL_HOR_NICE_SLIDER);
    slider->bounds(0, 100);
    slider->step(5);
    slider->color(kColorBtnFace);
    // The caption above names the slider for screen readers too.
    slider->copy_label(caption);
    slider->align(FL_ALIGN_TOP_LEFT);
    slider->labeltype(FL_NO_LABEL);
    slider->callback(FormVolumeSliderCb, number);
    number->slider = slider;
    *numberOut = number;
    return slider;
}

// After the slider's value was set from the file.
void FormVolumeShow(Fl_Int_Input* number)
{
    static_cast<VolumeNumber*>(number)->Show();
}

LauncherButton* FormButton(int x, int y, const char* caption, Fl_Callback* cb, void* form)
{
    LauncherButton* button = new LauncherButton(x, y, 191, 25, caption);
    button->labelsize(kFontSize);
    button->color(kColorBtnFace);
    button->callback(cb, form);
    return button;
}

} // namespace

TForm1::TForm1() : TForm1(UiLanguageForThisRun()) {}

TForm1::TForm1(UiLanguage language)
    : Fl_Double_Window(kClientWidth, kClientHeight, "画面設定")
{
    FormSetFont();
    color(kColorBtnFace);
    xclass("launcher");
    // Fixed size: equal minimum and maximum also keeps window managers from
    // offering to maximise it.
    size_range(kClientWidth, kClientHeight, kClientWidth, kClientHeight);
    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    position(sx + (sw - kClientWidth) / 2, sy + (sh - kClientHeight) / 2);
    CreateControls(language);
    CreateOptionControls(language);
    // The controls button stays last in tab order (Shift+Tab from the start
    // button reaches it, as players learned it).
    CreateReplaysButton(language);
    CreateControlsButton(language);
    end();
    LoadPictures(language);
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
    // The box only points at the picture; the picture is ours to free.
    Image1->image(nullptr);
    delete background;
}

void TForm1::show()
{
    Fl_Double_Window::show();
    // A dialog is used from the keyboard at once: the first control in tab
    // order gets the focus even when no window manager hands the window one.
    if (Fl::focus() == nullptr || !contains(Fl::focus()))
        Button1->take_focus();
}

void TForm1::CreateControls(UiLanguage language)
{
    const FormCaptions& text = FormCaptionsFor(language);
    Image1 = new FormPicture(0, 0, kClientWidth, kClientHeight);
    Image1->box(FL_NO_BOX);

    Label1 = new Fl_Box(90, 120, 225, 12, text.hint);
    Label1->box(FL_FLAT_BOX);
    Label1->color(kColorInfoBk);
    Label1->labelsize(kFontSize);
    Label1->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);

    Button1 = FormButton(50, 200, text.start, FormButton1Cb, this);
    Button2 = FormButton(50, 250, text.quit, FormButton2Cb, this);
    CheckBox1 = FormCheckBox(70, 100, 191, 17, text.fullScreen);
    CheckBox2 = FormCheckBox(70, 150, 201, 17, text.vramSaving);
}

// The designed controls keep their places; the additions use the panel's free
// space: one row between the second check box and the first button, and a
// column beside the buttons. They come after the designed ones in tab order.
void TForm1::CreateOptionControls(UiLanguage language)
{
    const FormCaptions& text = FormCaptionsFor(language);
    SizeLabel = FormCaption(48, 174, 70, 20, text.size);
    SizeChoice = FormChoice(118, 174, 108, text.sizes, 4);
    SmoothChoice = FormChoice(230, 174, 90, text.scalings, 2);
    MusicLabel = FormCaption(246, 198, 44, 14, text.music);
    MusicVolume = FormVolumeSlider(246, 198, text.music, &MusicNumber);
    EffectsLabel = FormCaption(246, 238, 44, 14, text.effects);
    EffectsVolume = FormVolumeSlider(246, 238, text.effects, &EffectsNumber);
}

// Beside the first check box, last in tab order. The page is a window of its
// own and writes key.ini only when the player saves there.
void TForm1::CreateControlsButton(UiLanguage language)
{
    controlsLanguage = language;
    ControlsButton = new LauncherButton(264, 97, 60, 21, ControlsPageButtonCaption(language));
    ControlsButton->labelsize(kFontSize);
    ControlsButton->color(kColorBtnFace);
    ControlsButton->callback([](Fl_Widget*, void* form) {
        TForm1* f = static_cast<TForm1*>(form);
        ControlsPage::Run(f->controlsLanguage, kKeyIniName);
        f->ControlsButton->take_focus();
    }, this);
}

// Beside the second check box, just before the controls button in tab order.
// The page is a window of its own; Watch there starts the game from here.
void TForm1::CreateReplaysButton(UiLanguage language)
{
    ReplaysButton = new LauncherButton(272, 147, 52, 21, ReplaysPageButtonCaption(language));
    ReplaysButton->labelsize(kFontSize);
    ReplaysButton->color(kColorBtnFace);
    ReplaysButton->callback([](Fl_Widget*, void* form) {
        TForm1* f = static_cast<TForm1*>(form);
        std::string watch;
        ReplaysPage::Run(f->controlsLanguage, &watch);
        if (!watch.empty())
            f->WatchReplay(watch);
        f->ReplaysButton->take_focus();
    }, this);
}

void TForm1::LoadPictures(UiLanguage language)
{
    // The heading in the picture is in the player's language where the
    // language has its own picture.
    const std::string own = std::string("image/") + UiLanguageCode(language) + "/launcher_bg.png";
    struct stat st;
    const bool hasOwn = stat(own.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    background = new Fl_PNG_Image(hasOwn ? own.c_str() : kFormBackgroundPath);
    if (background->fail()) {
        delete background;
        background = nullptr;
    } else {
        Image1->image(background);
    }
    Fl_PNG_Image icon(kFormIconPath);
    // The window keeps its own copy of the icon.
    if (!icon.fail())
        this->icon(&icon);
}

void TForm1::FormCreate()
{
    int full = 0;
    int tex = 0;
    DispIniRead(kDispIniName, &full, &tex);
    // Only 1 means on; the game would take any nonzero value as on, but the
    // form shows what it would write back.
    CheckBox1->value(full == 1 ? 1 : 0);
    CheckBox2->value(tex == 1 ? 1 : 0);

    // A missing or damaged options.ini shows the defaults, which is what the
    // game then uses too.
    Options options;
    OptionsRead(kOptionsIniName, &options);
    // The choice lists 1x, 2x, 3x, then fit (0 in the file).
    SizeChoice->value(options.windowScale == 0 ? 3 : options.windowScale - 1);
    SmoothChoice->value(options.smooth);
    MusicVolume->value(options.musicVolume);
    EffectsVolume->value(options.effectsVolume);
    FormVolumeShow(MusicNumber);
    FormVolumeShow(EffectsNumber);
}

void TForm1::FormDestroy()
{
    WriteSettings();
}

void TForm1::WriteSettings()
{
    // A file that cannot be written loses the settings and nothing else.
    DispIniWrite(kDispIniName, CheckBox1->value() != 0, CheckBox2->value() != 0);
    // What the form does not show (the game's hit-box choice) is written back
    // as the file has it now: the game may have changed it meanwhile.
    Options options;
    OptionsRead(kOptionsIniName, &options);
    const int size = SizeChoice->value();
    options.windowScale = size == 3 ? 0 : size + 1;
    options.smooth = SmoothChoice->value() == 1 ? 1 : 0;
    options.musicVolume = static_cast<int>(MusicVolume->value() + 0.5);
    options.effectsVolume = static_cast<int>(EffectsVolume->value() + 0.5);
    OptionsWrite(kOptionsIniName, options);
}

void TForm1::Button1Click()
{
    WriteSettings();
    // The game opens its own window on the same display: take ours down and
    // drop the connection, so nothing of the launcher's outlives the exec.
    hide();
    LauncherCloseDisplay();
    std::exit(LauncherStartGame());
}

void TForm1::WatchReplay(const std::string& file)
{
    WriteSettings();
    hide();
    LauncherCloseDisplay();
    std::exit(LauncherWatchReplay(file.c_str()));
}

void TForm1::Button2Click()
{
    hide();
}
