// The controls page: its layout, listening for a key or a controller button,
// and the messages that say what happened.
#include "controls_page.h"

#include <FL/Fl.H>

#include <cstdio>

#include "launcher_keycode.h"
#include "launcher_pads.h"
#include "page_look.h"

namespace {

struct PageCaptions {
    const char* title;
    const char* columns[4]; // action, keyboard, controller 1, controller 2
    const char* stick;
    const char* noPad;
    const char* mode;
    const char* restore;
    const char* save;
    const char* cancel;
    const char* pressKey;    // %s: the action
    const char* pressButton; // %s: the action, %d: the controller
    const char* padMissing;  // %d: the controller
    const char* cancelled;
    const char* bound;       // %s %s: action, binding
    const char* swapped;     // %s %s %s %s: action, binding, other action, its binding
    const char* shared;      // %s %s %s: binding, two actions
    const char* restored;
    const char* saveFailed;
    const char* hint;
};

// StartCapture passes the action first and the controller second, so pressButton uses positional
// arguments to name the controller first in the sentence.
const PageCaptions kEnglish = {
    "Controls",
    {"Action", "Keyboard", "Controller 1", "Controller 2"},
    "Stick / pad",
    "(none connected)",
    "Devices",
    "Restore defaults",
    "Save",
    "Cancel",
    "Press a key for \"%s\" (Esc cancels)",
    "Press a button on controller %2$d for \"%1$s\" (Esc cancels)",
    "Controller %d is not connected: plug it in, or use + and -.",
    "Nothing changed.",
    "%s: %s",
    "%s: %s; %s took %s in exchange.",
    "%s is used by both \"%s\" and \"%s\".",
    "The designed defaults are back; Save keeps them.",
    "key.ini could not be written; the old file is unchanged.",
    "Return: press the new key or button. + and -: change a button.",
};

const PageCaptions kJapanese = {
    "キー設定",
    {"操作", "キーボード", "コントローラー1", "コントローラー2"},
    "スティック／十字キー",
    "（未接続）",
    "使う機器",
    "標準に戻す",
    "保存",
    "キャンセル",
    "「%s」のキーを押してください（Escで取り消し）",
    "コントローラー%2$dで「%1$s」のボタンを押してください（Escで取り消し）",
    "コントローラー%dが接続されていません。接続するか + と - で選んでください。",
    "変更しませんでした。",
    "%s：%s",
    "%s：%s（%s は %s に入れ替え）",
    "%s が「%s」と「%s」の両方に使われています。",
    "標準の設定に戻しました。保存すると残ります。",
    "key.ini を書き込めませんでした。元のファイルはそのままです。",
    "Enter：新しいキーかボタンを押す　＋／－：ボタン番号を変える",
};

const PageCaptions& CaptionsFor(UiLanguage language)
{
    // Every language except English gets the Japanese captions.
    return language == UiLanguage::English ? kEnglish : kJapanese;
}

const int kWidth = 520;
const int kHeight = 372;
const int kRowTop = 52;
// Row a sits at y = 52 + a * 23; row 4, for example, is at 144. Each cell is 21 tall, leaving a
// 2-pixel gap between rows.
const int kRowHeight = 23;
// Column 0 holds the action names; columns 1 to 3 hold the device cells, indexed as 1 + d.
const int kColumnX[4] = {10, 152, 272, 395};
const int kColumnW[4] = {140, 115, 118, 118};
// Controllers are polled every 50 ms.
const double kPadPollSeconds = 0.05;

// All four strings are passed whatever the pattern uses, and the result is cut to 399 characters.
std::string Format(const char* pattern, const std::string& a, const std::string& b = "",
                   const std::string& c = "", const std::string& d = "")
{
    char text[400];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    return text;
}


} // namespace

const char* ControlsPageButtonCaption(UiLanguage language)
{
    return language == UiLanguage::English ? "Controls" : "キー設定";
}

ControlsCell::ControlsCell(ControlsPage* page, ControlDevice device, ControlAction action, int x, int y, int w, int h)
    : LauncherButton(x, y, w, h), page_(page), device_(device), action_(action)
{
    labelsize(kPageFontSize);
    color(kPageFace);
    // Clicking a cell starts listening for its new binding.
    callback([](Fl_Widget* w, void*) {
        ControlsCell* cell = static_cast<ControlsCell*>(w);
        cell->page_->StartCapture(cell);
    });
}

int ControlsCell::handle(int event)
{
    // Losing focus while listening cancels the capture, which shows "Nothing changed".
    if (event == FL_UNFOCUS && listening) {
        page_->FinishCapture(-1);
        return LauncherButton::handle(event);
    }
    // Only keyboard events aimed at this focused cell are handled here; everything else goes to
    // the button.
    if (event != FL_KEYBOARD || Fl::focus() != this)
        return LauncherButton::handle(event);
    const int key = Fl::event_key();
    if (listening) {
        // Esc cancels. A keyboard cell binds the scan code of the key pressed.
        if (key == FL_Escape)
            page_->FinishCapture(-1);
        else if (device_ == ControlDevice::Keyboard)
            page_->FinishCapture(LauncherEventScanCode());
        // A controller cell waits for the controller; other keys do nothing.
        return 1;
    }
    if (device_ != ControlDevice::Keyboard) {
        const char* text = Fl::event_text();
        // "+" is taken from the keypad or from the typed text, since on many layouts it needs
        // Shift. "-" is taken from its key code. Step moves the button index by one, wrapping
        // around.
        if (key == FL_KP + '+' || (text != nullptr && text[0] == '+' && text[1] == '\0')) {
            page_->Step(this, 1);
            return 1;
        }
        if (key == FL_KP + '-' || key == '-') {
            page_->Step(this, -1);
            return 1;
        }
    }
    // The column numbers 0, 1 and 2 match the ControlDevice values, so col can be cast back to a
    // device below.
    const int column = device_ == ControlDevice::Keyboard ? 0 : device_ == ControlDevice::Pad1 ? 1 : 2;
    int row = action_;
    int col = column;
    switch (key) {
    case FL_Up: --row; break;
    case FL_Down: ++row; break;
    case FL_Left: --col; break;
    case FL_Right: ++col; break;
    default: return LauncherButton::handle(event);
    }
    // The nearest cell that takes a binding in that direction.
    while (row >= 0 && row < kControlActionCount && col >= 0 && col < 3) {
        ControlsCell* next = page_->Cell(static_cast<ControlDevice>(col), static_cast<ControlAction>(row));
        if (next != nullptr) {
            next->take_focus();
            return 1;
        }
        if (key == FL_Up) --row;
        else if (key == FL_Down) ++row;
        else if (key == FL_Left) --col;
        else ++col;
    }
    // Past the table's edge, on to the controls below it (or nothing).
    if (key == FL_Down && page_->ModeChoice != nullptr) {
        page_->ModeChoice->take_focus();
        return 1;
    }
    return 1;
}


ControlsPage::ControlsPage(UiLanguage lang, const char* file)
    : Fl_Double_Window(kWidth, kHeight), language(lang), fileName(file)
{
    const PageCaptions& text = CaptionsFor(language);
    copy_label(text.title);
    // FLTK reads the first character of the name as the style, and a space means regular.
    Fl::set_font(FL_HELVETICA, " IPAPGothic");
    // FL_NORMAL_SIZE applies to widgets created after this point.
    FL_NORMAL_SIZE = kPageFontSize;
    color(kPageFace);
    xclass("launcher");
    size_range(kWidth, kHeight, kWidth, kHeight);
    // Letters and punctuation are named by what the player's layout prints on them.
    ControlsModelSetKeyLabels(LauncherLayoutKeyLabel);
    model.Load(fileName.c_str(), language);
    // Pads are set up before ShowPads and before the first poll.
    PadsInit();

    for (int c = 0; c < 4; ++c) {
        // No bold: the bold face has no Japanese glyphs.
        PageCaption(kColumnX[c], 8, kColumnW[c], 20, text.columns[c], c == 0 ? FL_ALIGN_LEFT : FL_ALIGN_CENTER);
    }
    for (int p = 0; p < 2; ++p) {
        PadNames[p] = PageCaption(kColumnX[2 + p], 28, kColumnW[2 + p], 18, "", FL_ALIGN_CENTER);
        PadNames[p]->labelsize(10);
    }
    for (int a = 0; a < kControlActionCount; ++a) {
        const ControlAction action = static_cast<ControlAction>(a);
        const int y = kRowTop + a * kRowHeight;
        PageCaption(kColumnX[0], y, kColumnW[0], kRowHeight - 2, ControlActionName(action, language));
        for (int d = 0; d < 3; ++d) {
            const ControlDevice device = static_cast<ControlDevice>(d);
            // A pair that takes no binding gets a grey caption instead of a cell. Cell, ShowAll
            // and the arrow navigation skip slots that hold null.
            if (model.Bindable(device, action)) {
                cells[d][a] = new ControlsCell(this, device, action, kColumnX[1 + d], y, kColumnW[1 + d], kRowHeight - 2);
            } else {
                Fl_Box* fixed = PageCaption(kColumnX[1 + d], y, kColumnW[1 + d], kRowHeight - 2, text.stick, FL_ALIGN_CENTER);
                fixed->labelcolor(fl_rgb_color(100, 100, 100));
                fixed->labelsize(11);
            }
        }
    }

    const int modeTop = kRowTop + kControlActionCount * kRowHeight + 6;
    PageCaption(kColumnX[0], modeTop, kColumnW[0], 22, text.mode);
    // The choice spans from the keyboard column to the right edge of controller 2's column: x from
    // 152 to 513, width 361.
    ModeChoice = new Fl_Choice(kColumnX[1], modeTop, kColumnX[3] + kColumnW[3] - kColumnX[1], 22);
    ModeChoice->textsize(kPageFontSize);
    ModeChoice->color(kPageFace);
    for (int choice = 0; choice < kInputModeChoices; ++choice)
        ModeChoice->add(InputModeName(choice, language));
    ModeChoice->callback([](Fl_Widget*, void* p) {
        ControlsPage* page = static_cast<ControlsPage*>(p);
        // The menu index is converted to the game's mode number; ShowAll then refreshes the
        // description.
        page->Model().SetInputMode(InputModeOfChoice(page->ModeChoice->value()));
        page->ShowAll();
    }, this);
    ModeDescription = PageCaption(kColumnX[1], modeTop + 24, kColumnX[3] + kColumnW[3] - kColumnX[1], 18, "");

    Message = new Fl_Box(10, modeTop + 46, kWidth - 20, 20);
    Message->box(FL_FLAT_BOX);
    Message->color(kPageInfo);
    Message->labelsize(kPageFontSize);
    Message->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    Fl_Box* hint = PageCaption(10, modeTop + 68, kWidth - 20, 16, text.hint);
    hint->labelsize(10);

    const int buttonTop = kHeight - 33;
    RestoreButton = PageButton(10, buttonTop, 150, text.restore,
                               [](Fl_Widget*, void* p) { static_cast<ControlsPage*>(p)->RestoreDefaults(); }, this);
    SaveButton = PageButton(kColumnX[2], buttonTop, 100, text.save,
                            [](Fl_Widget*, void* p) { static_cast<ControlsPage*>(p)->Save(); }, this);
    CancelButton = PageButton(kColumnX[3], buttonTop, 100, text.cancel,
                              [](Fl_Widget* w, void*) { w->window()->hide(); }, this);
    // Widgets created after end() are no longer added to this window.
    end();

    // The damaged-file note is shown first. Since the loop runs only while message is empty, that
    // note takes precedence, and at most one shared pair is reported.
    SetMessage(model.Note(), !model.Note().empty());
    // A file may bind one key to two actions: say so until a page's change moves one.
    for (int a = 0; a < kControlActionCount && message.empty(); ++a) {
        const int other = model.SharedWith(ControlDevice::Keyboard, static_cast<ControlAction>(a));
        if (other >= 0)
            SetMessage(Format(text.shared, model.CodeName(ControlDevice::Keyboard,
                                                          model.Code(ControlDevice::Keyboard, static_cast<ControlAction>(a)), language),
                              ControlActionName(static_cast<ControlAction>(a), language),
                              ControlActionName(static_cast<ControlAction>(other), language)),
                       true);
    }
    ShowPads();
    ShowAll();
    // PollPads re-arms this timeout itself; the destructor removes it.
    Fl::add_timeout(kPadPollSeconds, PollPads, this);
}

ControlsPage::~ControlsPage()
{
    // The timeout carries this page, so it must be removed before the page is gone.
    Fl::remove_timeout(PollPads, this);
    PadsStopListening();
}

void ControlsPage::Run(UiLanguage language, const char* fileName)
{
    // The page lives on this stack frame, so Run returns only once the window is hidden by Save,
    // Cancel or closing it.
    ControlsPage page(language, fileName);
    // Over the middle of the window it was opened from.
    if (Fl_Window* over = Fl::first_window(); over != nullptr)
        page.position(over->x() + (over->w() - page.w()) / 2, over->y() + (over->h() - page.h()) / 2);
    page.set_modal();
    page.show();
    // The keyboard always has a field for every action, so this cell exists.
    page.Cell(ControlDevice::Keyboard, ActionLeft)->take_focus();
    while (page.shown())
        Fl::wait();
}

ControlsCell* ControlsPage::Cell(ControlDevice device, ControlAction action) const
{
    return cells[static_cast<int>(device)][action];
}

void ControlsPage::ShowAll()
{
    for (int d = 0; d < 3; ++d)
        for (int a = 0; a < kControlActionCount; ++a) {
            ControlsCell* cell = cells[d][a];
            if (cell == nullptr)
                continue;
            const ControlDevice device = static_cast<ControlDevice>(d);
            const ControlAction action = static_cast<ControlAction>(a);
            // A listening cell shows an ellipsis in place of its binding.
            if (cell->listening) {
                cell->label("…");
                continue;
            }
            cell->copy_label(model.CodeName(device, model.Code(device, action), language).c_str());
            // Two actions on one key: both are shown in red until one moves.
            cell->labelcolor(model.SharedWith(device, action) >= 0 ? kPageWarning : FL_FOREGROUND_COLOR);
            cell->redraw();
        }
    const int choice = InputModeChoiceOf(model.InputMode());
    // The menu's value is set only when it differs from the model's choice.
    if (ModeChoice->value() != choice)
        ModeChoice->value(choice);
    ModeDescription->copy_label(InputModeDescription(choice, language));
    redraw();
}

void ControlsPage::ShowPads()
{
    const PageCaptions& text = CaptionsFor(language);
    for (int p = 0; p < 2; ++p) {
        const std::string name = PadName(p);
        // An empty PadName means the controller is not connected.
        PadNames[p]->copy_label(name.empty() ? text.noPad : name.c_str());
        PadNames[p]->redraw();
    }
}

void ControlsPage::SetMessage(const std::string& text, bool warning)
{
    message = text;
    Message->copy_label(text.c_str());
    Message->labelcolor(warning ? kPageWarning : FL_FOREGROUND_COLOR);
    Message->redraw();
}

void ControlsPage::StartCapture(ControlsCell* cell)
{
    // A capture already running is cancelled first, so only one cell listens at a time.
    if (capturing != nullptr)
        FinishCapture(-1);
    const PageCaptions& text = CaptionsFor(language);
    const std::string action = ControlActionName(cell->Action(), language);
    if (cell->Device() != ControlDevice::Keyboard) {
        const int pad = cell->Device() == ControlDevice::Pad1 ? 0 : 1;
        // With the controller missing, only a warning is shown; capturing and listening stay as
        // they were.
        if (PadName(pad).empty()) {
            char line[300];
            std::snprintf(line, sizeof line, text.padMissing, pad + 1);
            SetMessage(line, true);
            return;
        }
        PadsListen(pad);
        char line[300];
        std::snprintf(line, sizeof line, text.pressButton, action.c_str(), pad + 1);
        SetMessage(line);
    } else {
        SetMessage(Format(text.pressKey, action));
    }
    // PollPads checks capturing to decide whether a pressed button should finish this capture.
    capturing = cell;
    cell->listening = true;
    // Focus moves here so that Esc and key presses reach this cell's handle.
    cell->take_focus();
    ShowAll();
}

void ControlsPage::FinishCapture(int code)
{
    ControlsCell* cell = capturing;
    if (cell == nullptr)
        return;
    capturing = nullptr;
    cell->listening = false;
    // PadsStopListening runs after keyboard captures too.
    PadsStopListening();
    const PageCaptions& text = CaptionsFor(language);
    if (code < 0) {
        SetMessage(text.cancelled);
        ShowAll();
        return;
    }
    const ControlDevice device = cell->Device();
    const BindResult result = model.Bind(device, cell->Action(), code, language);
    const std::string action = ControlActionName(cell->Action(), language);
    // The name is read after Bind, so on success it shows the new binding.
    const std::string name = model.CodeName(device, model.Code(device, cell->Action()), language);
    switch (result.kind) {
    case BindResult::Refused:
        SetMessage(result.reason, true);
        break;
    case BindResult::Swapped:
        // After a swap, the other action's code is this action's old one.
        SetMessage(Format(text.swapped, action, name, ControlActionName(result.other, language),
                          model.CodeName(device, model.Code(device, result.other), language)));
        break;
    default:
        SetMessage(Format(text.bound, action, name));
        break;
    }
    ShowAll();
}

void ControlsPage::Step(ControlsCell* cell, int by)
{
    const ControlDevice device = cell->Device();
    // The index wraps within 0 to 127: 127 + 1 gives 0, and 0 - 1 gives 127. Adding 128 keeps the
    // left operand from going negative.
    const int code = (model.Code(device, cell->Action()) + by + 128) % 128;
    // Step sets capturing directly so that FinishCapture binds the stepped code at once, without a
    // listening phase.
    capturing = cell;
    FinishCapture(code);
}

void ControlsPage::RestoreDefaults()
{
    if (capturing != nullptr)
        FinishCapture(-1);
    model.RestoreDefaults();
    SetMessage(CaptionsFor(language).restored);
    ShowAll();
}

void ControlsPage::Save()
{
    // On failure the page stays open with a warning; on success hiding it ends Run's loop.
    if (model.Save(fileName.c_str()) != 0) {
        SetMessage(CaptionsFor(language).saveFailed, true);
        return;
    }
    hide();
}

void ControlsPage::PollPads(void* p)
{
    ControlsPage* page = static_cast<ControlsPage*>(p);
    // When PadsUpdate reports a change, the controller names are refreshed.
    if (PadsUpdate())
        page->ShowPads();
    // Buttons finish only a controller capture; PadsPressedButton returns -1 when nothing is
    // pressed.
    if (page->capturing != nullptr && page->capturing->Device() != ControlDevice::Keyboard) {
        const int button = PadsPressedButton();
        if (button >= 0)
            page->FinishCapture(button);
    }
    // The timeout fires once, so it is scheduled again on every poll.
    Fl::repeat_timeout(kPadPollSeconds, PollPads, p);
}
