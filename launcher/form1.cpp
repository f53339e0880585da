// The launcher form: layout, captions, colours and its four handlers.
#include "form1.h"

#include <FL/Fl.H>
#include <cstdlib>

#include "disp_ini.h"
#include "launch_game.h"
#include "launcher_display.h"

const char* const kFormBackgroundPath = "image/launcher_bg.png";
const char* const kFormIconPath = "image/icon_launcher.png";

TForm1* Form1 = nullptr;

namespace {

const int kClientWidth = 400;
const int kClientHeight = 300;
const int kFontSize = 12;
// The classic dialog colours: button face grey, and the pale yellow of
// tool-tips behind the label and the check boxes.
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

// A check box on the pale yellow ground, caption left-aligned after the box.
Fl_Check_Button* FormCheckBox(int x, int y, int w, int h, const char* caption)
{
    Fl_Check_Button* box = new Fl_Check_Button(x, y, w, h, caption);
    box->box(FL_FLAT_BOX);
    box->color(kColorInfoBk);
    box->labelsize(kFontSize);
    return box;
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

TForm1::TForm1()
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
    CreateControls();
    end();
    LoadPictures();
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

void TForm1::CreateControls()
{
    Image1 = new FormPicture(0, 0, kClientWidth, kClientHeight);
    Image1->box(FL_NO_BOX);

    Label1 = new Fl_Box(90, 120, 225, 12, "(画面モードはＦ４キーでも切り替えられます)");
    Label1->box(FL_FLAT_BOX);
    Label1->color(kColorInfoBk);
    Label1->labelsize(kFontSize);
    Label1->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);

    Button1 = FormButton(50, 200, "ゲーム起動", FormButton1Cb, this);
    Button2 = FormButton(50, 250, "終了", FormButton2Cb, this);
    CheckBox1 = FormCheckBox(70, 100, 191, 17, "常にフルスクリーンモードで起動");
    CheckBox2 = FormCheckBox(70, 150, 201, 17, "VRAM節約モード(画質が落ちます)");
}

void TForm1::LoadPictures()
{
    background = new Fl_PNG_Image(kFormBackgroundPath);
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
}

void TForm1::FormDestroy()
{
    WriteSettings();
}

void TForm1::WriteSettings()
{
    // A file that cannot be written loses the settings and nothing else.
    DispIniWrite(kDispIniName, CheckBox1->value() != 0, CheckBox2->value() != 0);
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

void TForm1::Button2Click()
{
    hide();
}
