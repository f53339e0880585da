// The replays page: its layout, the list, and the messages of sending.
#include "replays_page.h"

#include <FL/Fl.H>

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "launch_game.h"
#include "page_look.h"

namespace {

struct PageCaptions {
    const char* title;
    const char* columns[3]; // date, score, stage
    const char* watch;
    const char* send;
    const char* world;
    const char* server;
    const char* serverHint;
    const char* name;
    const char* close;
    const char* noServer;
    const char* none;
    const char* unreadable;
    const char* sending;      // %s: the replay's date
    const char* queued;
    const char* verified;     // %lld: the place
    const char* rejected;     // %s: the server's reason
    const char* stillQueued;  // %s: the run's id
    const char* cannotConnect; // %s %s: the server, why
    const char* timeout;       // %s %s: the server, why
    const char* nameTaken;     // %s: the name
    const char* busyFor;       // %d: seconds
    const char* busy;
    const char* refused;       // %s: the server's words
    const char* badReply;      // %s
    const char* tokenNotKept;
    const char* badAddress;    // %s: why
    const char* badName;
    const char* cannotRead;    // %s: why
    const char* noGame;
};

const PageCaptions kEnglish = {
    "Replays and world ranking",
    {"Date", "Score", "Stage"},
    "Watch",
    "Send",
    "World ranking",
    "Server",
    "Empty: nothing is ever sent. For example http://example.org:8787",
    "Your name",
    "Close",
    "No server set: nothing is sent.",
    "(no kept replays yet)",
    "(unreadable)",
    "Sending the game of %s...",
    "Queued on the server: waiting for it to be verified...",
    "Verified: place %lld in the world ranking.",
    "Rejected by the server: %s",
    "Not verified yet; the server will do it later (run %s).",
    "Cannot connect to %s (%s).",
    "No answer from %s (%s); try again later.",
    "The name \"%s\" belongs to another player on this server: choose another name.",
    "The server is busy: try again in %d seconds.",
    "The server is busy: try again later.",
    "The server refused it: %s",
    "The server's answer was not understood (%s).",
    " Your name's token could not be saved.",
    "The server address is not valid (%s). For example http://example.org:8787",
    "Your name must be 1 to 20 characters.",
    "The replay cannot be read (%s).",
    "The game program (quilzold) is not in this folder.",
};

const PageCaptions kJapanese = {
    "リプレイと世界ランキング",
    {"日時", "得点", "ステージ"},
    "見る",
    "送信",
    "世界ランキング",
    "サーバー",
    "空欄なら何も送信しません。例：http://example.org:8787",
    "名前",
    "閉じる",
    "サーバー未設定：何も送信しません",
    "（保存したリプレイはまだありません）",
    "（読めません）",
    "%s のゲームを送信中…",
    "サーバーが受け付けました。検証を待っています…",
    "検証されました。世界ランキング %lld 位です。",
    "サーバーに却下されました：%s",
    "まだ検証されていません。サーバーが後で検証します（%s）。",
    "%s に接続できません（%s）。",
    "%s から応答がありません（%s）。後でもう一度お試しください。",
    "名前「%s」はこのサーバーで別のプレイヤーが使っています。別の名前にしてください。",
    "サーバーが混み合っています。%d 秒後にもう一度お試しください。",
    "サーバーが混み合っています。後でもう一度お試しください。",
    "サーバーが受け付けませんでした：%s",
    "サーバーの応答を理解できません（%s）。",
    "名前のトークンを保存できませんでした。",
    "サーバーのアドレスが正しくありません（%s）。例：http://example.org:8787",
    "名前は1～20文字にしてください。",
    "リプレイを読めません（%s）。",
    "ゲームのプログラム（quilzold）がこのフォルダーにありません。",
};

const PageCaptions& CaptionsFor(UiLanguage language)
{
    return language == UiLanguage::English ? kEnglish : kJapanese;
}

const int kWidth = 520;
const int kHeight = 420;
const int kListTop = 26;
const int kListHeight = 170;
// Date, score, stage; an unreadable file's name after its note.
const int kColumnWidths[] = {130, 80, 70, 0};
const int kColumnX = 10;
// The browser's own format codes: "@." ends them, so nothing of a file's
// name is read as one; "@r" right-aligns, "@C" colours.
const char* const kPlain = "@.";
const char* const kRight = "@r@.";
const char* const kGrey = "@C47@.";

std::string Format(const char* pattern, const std::string& a, const std::string& b = "")
{
    char text[600];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}


Fl_Input* PageInput(int x, int y, int w, const char* caption)
{
    Fl_Input* input = new Fl_Input(x, y, w, 22);
    input->textsize(kPageFontSize);
    // Named for screen readers; the caption beside it is drawn on its own.
    input->copy_label(caption);
    input->labeltype(FL_NO_LABEL);
    return input;
}

// Reports cross from the sending thread to the window's through Fl::awake;
// one that arrives after its page closed finds no page with its serial.
ReplaysPage* gOpenPage = nullptr;
unsigned gOpenSerial = 0;
unsigned gNextSerial = 1;

struct Delivery {
    unsigned serial;
    SendReport report;
};

void Deliver(void* data)
{
    Delivery* delivery = static_cast<Delivery*>(data);
    if (gOpenPage != nullptr && gOpenSerial == delivery->serial)
        gOpenPage->Heard(delivery->report);
    delete delivery;
}

// Fl::awake needs FLTK's lock taken once by the window's thread, which then
// holds it while it runs the window (FLTK releases it while it waits).
void ThreadsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { Fl::lock(); });
}

} // namespace

const char* ReplaysPageButtonCaption(UiLanguage language)
{
    return language == UiLanguage::English ? "Replays" : "リプレイ";
}

ReplaysPage::ReplaysPage(UiLanguage lang) : Fl_Double_Window(kWidth, kHeight), language(lang), serial(gNextSerial++)
{
    ThreadsOnce();
    const PageCaptions& text = CaptionsFor(language);
    copy_label(text.title);
    Fl::set_font(FL_HELVETICA, " IPAPGothic");
    FL_NORMAL_SIZE = kPageFontSize;
    color(kPageFace);
    xclass("launcher");
    size_range(kWidth, kHeight, kWidth, kHeight);

    // Column headings over the list, at the list's column places (inside its frame).
    int x = kColumnX + 3;
    for (int c = 0; c < 3; ++c) {
        PageCaption(x, 6, kColumnWidths[c], 18, text.columns[c], c == 0 ? FL_ALIGN_LEFT : FL_ALIGN_RIGHT);
        x += kColumnWidths[c];
    }
    List = new Fl_Hold_Browser(kColumnX, kListTop, kWidth - 20, kListHeight);
    List->textsize(kPageFontSize);
    List->column_widths(kColumnWidths);
    List->column_char('\t');
    List->color(FL_WHITE);
    List->callback([](Fl_Widget*, void* p) { static_cast<ReplaysPage*>(p)->Refresh(); }, this);
    List->when(FL_WHEN_CHANGED);
    List->has_scrollbar(Fl_Browser_::VERTICAL);

    const int buttonsTop = kListTop + kListHeight + 6;
    WatchButton = PageButton(10, buttonsTop, 110, text.watch,
                             [](Fl_Widget*, void* p) { static_cast<ReplaysPage*>(p)->Watch(); }, this);
    SendButton = PageButton(128, buttonsTop, 110, text.send,
                            [](Fl_Widget*, void* p) { static_cast<ReplaysPage*>(p)->Send(); }, this);
    SendHint = PageCaption(246, buttonsTop, kWidth - 256, 25, "");
    SendHint->labelcolor(fl_rgb_color(90, 90, 90));

    // The world ranking's settings, framed under a heading of their own.
    const int worldTop = buttonsTop + 36;
    Fl_Box* frame = new Fl_Box(FL_ENGRAVED_FRAME, 10, worldTop + 8, kWidth - 20, 92, nullptr);
    (void)frame;
    Fl_Box* heading = PageCaption(18, worldTop, 130, 16, text.world);
    heading->box(FL_FLAT_BOX);
    heading->color(kPageFace);
    int headingW = 0, headingH = 0;
    heading->measure_label(headingW, headingH);
    heading->size(headingW + 8, 16);
    PageCaption(20, worldTop + 22, 90, 22, text.server);
    ServerInput = PageInput(112, worldTop + 22, kWidth - 132, text.server);
    ServerInput->when(FL_WHEN_CHANGED);
    ServerInput->callback([](Fl_Widget*, void* p) { static_cast<ReplaysPage*>(p)->Refresh(); }, this);
    Fl_Box* serverHint = PageCaption(112, worldTop + 45, kWidth - 132, 16, text.serverHint);
    serverHint->labelsize(10);
    PageCaption(20, worldTop + 66, 90, 22, text.name);
    NameInput = PageInput(112, worldTop + 66, 200, text.name);

    Message = new Fl_Box(10, worldTop + 108, kWidth - 20, 40);
    Message->box(FL_FLAT_BOX);
    Message->color(kPageInfo);
    Message->labelsize(kPageFontSize);
    Message->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_CLIP);

    CloseButton = PageButton(kWidth - 110, kHeight - 33, 100, text.close,
                             [](Fl_Widget* w, void*) { w->window()->hide(); }, this);
    end();

    const WorldSettings settings = WorldSettingsRead(kWorldIniName);
    ServerInput->value(settings.server.c_str());
    NameInput->value(settings.name.c_str());
    entries = ListReplays(kReplayFolder);
    FillList();
    gOpenPage = this;
    gOpenSerial = serial;
    Refresh();
}

ReplaysPage::~ReplaysPage()
{
    // No report may reach a page that is gone: the thread ends first.
    sender.Cancel();
    if (gOpenPage == this)
        gOpenPage = nullptr;
    SaveSettings();
}

void ReplaysPage::Run(UiLanguage language, std::string* watch)
{
    ReplaysPage page(language);
    if (Fl_Window* over = Fl::first_window(); over != nullptr)
        page.position(over->x() + (over->w() - page.w()) / 2, over->y() + (over->h() - page.h()) / 2);
    page.set_modal();
    page.show();
    page.List->take_focus();
    while (page.shown())
        Fl::wait();
    *watch = page.watchPath;
}

void ReplaysPage::FillList()
{
    const PageCaptions& text = CaptionsFor(language);
    List->clear();
    for (const ReplayEntry& e : entries) {
        std::string row;
        if (e.readable) {
            // The closing tab keeps the stage in its column rather than at the row's end.
            row = kPlain + ReplayShownDate(e.header) + "\t" + kRight + std::to_string(e.header.score) + "\t" + kRight +
                  std::to_string(e.header.stage) + "\t";
        } else {
            row = kGrey + std::string(text.unreadable) + "\t\t\t" + kGrey + "  " + e.fileName;
        }
        List->add(row.c_str());
    }
    if (entries.empty())
        List->add((kGrey + std::string(text.none)).c_str());
    else
        List->value(1);
}

const ReplayEntry* ReplaysPage::Chosen() const
{
    const int row = List->value();
    if (row < 1 || row > static_cast<int>(entries.size()))
        return nullptr;
    return &entries[static_cast<size_t>(row - 1)];
}

void ReplaysPage::Refresh()
{
    const PageCaptions& text = CaptionsFor(language);
    const ReplayEntry* chosen = Chosen();
    const bool usable = chosen != nullptr && chosen->readable;
    const bool server = ServerInput->size() > 0;
    if (usable)
        WatchButton->activate();
    else
        WatchButton->deactivate();
    if (usable && server && !sender.Busy())
        SendButton->activate();
    else
        SendButton->deactivate();
    SendHint->copy_label(server ? "" : text.noServer);
    SendHint->redraw();
}

void ReplaysPage::SetMessage(const std::string& text, bool warning)
{
    message = text;
    Message->copy_label(message.c_str());
    Message->labelcolor(warning ? kPageWarning : FL_BLACK);
    Message->redraw();
}

void ReplaysPage::SaveSettings()
{
    WorldSettings settings;
    settings.server = ServerInput->value();
    settings.name = NameInput->value();
    const WorldSettings before = WorldSettingsRead(kWorldIniName);
    // A name the server would refuse is not kept; the file's old one stays.
    if (!WorldNameValid(settings.name))
        settings.name = before.name;
    // Only a change is written: opening the page makes no file, and the
    // login name stays the default rather than a fixed name.
    if (settings.server != before.server || settings.name != before.name)
        WorldSettingsWrite(kWorldIniName, settings);
}

void ReplaysPage::Watch()
{
    const ReplayEntry* chosen = Chosen();
    if (chosen == nullptr || !chosen->readable)
        return;
    // The game replaces the launcher's process; without it, stay and say so.
    if (access(kLauncherGamePath, X_OK) != 0) {
        SetMessage(CaptionsFor(language).noGame, true);
        return;
    }
    watchPath = chosen->path;
    hide();
}

void ReplaysPage::Send()
{
    const PageCaptions& text = CaptionsFor(language);
    const ReplayEntry* chosen = Chosen();
    if (chosen == nullptr || !chosen->readable || sender.Busy())
        return;
    SendJob job;
    std::string reason;
    // Nothing goes anywhere without an address the player typed.
    if (!ParseServerAddress(ServerInput->value(), &job.server, &reason)) {
        SetMessage(Format(text.badAddress, reason.empty() ? "empty" : reason), true);
        return;
    }
    job.name = NameInput->value();
    if (!WorldNameValid(job.name)) {
        SetMessage(text.badName, true);
        return;
    }
    // The server takes a body of 1 MiB; the recording and the rest of the request must fit.
    ReplayHeader header;
    if (!ReadReplayForSending(chosen->path, 1000000, &job.script, &header, &reason)) {
        SetMessage(Format(text.cannotRead, reason), true);
        return;
    }
    job.score = header.score;
    job.stage = header.stage;
    SaveSettings();
    sendingFile = chosen->path;
    sendingServer = job.server.Canonical();
    sendingName = job.name;
    const unsigned mine = serial;
    sender.Start(std::move(job), [mine](const SendReport& report) {
        Fl::awake(Deliver, new Delivery{mine, report});
    });
    SetMessage(Format(text.sending, ReplayShownDate(header)));
    Refresh();
}

void ReplaysPage::Heard(const SendReport& r)
{
    const PageCaptions& text = CaptionsFor(language);
    char line[300];
    std::string shown;
    bool warning = false;
    switch (r.state) {
    case SendState::Sending:
        return;
    case SendState::Queued:
        shown = text.queued;
        break;
    case SendState::Verified:
        std::snprintf(line, sizeof line, text.verified, static_cast<long long>(r.place));
        shown = line;
        break;
    case SendState::Rejected:
        shown = Format(text.rejected, r.text);
        warning = true;
        break;
    case SendState::StillQueued:
        shown = Format(text.stillQueued, r.runId);
        break;
    case SendState::Failed:
        warning = true;
        switch (r.failure) {
        case SendFailure::CannotConnect:
            shown = Format(text.cannotConnect, sendingServer, r.text);
            break;
        case SendFailure::Timeout:
            shown = Format(text.timeout, sendingServer, r.text);
            break;
        case SendFailure::NameTaken:
            shown = Format(text.nameTaken, sendingName);
            break;
        case SendFailure::Busy:
            if (r.retryAfter > 0) {
                std::snprintf(line, sizeof line, text.busyFor, r.retryAfter);
                shown = line;
            } else {
                shown = text.busy;
            }
            break;
        case SendFailure::ServerError:
            shown = Format(text.refused, r.text);
            break;
        case SendFailure::BadReply:
        case SendFailure::None:
            shown = Format(text.badReply, r.text);
            break;
        }
        break;
    }
    if (r.tokenNotKept) {
        shown += text.tokenNotKept;
        warning = true;
    }
    SetMessage(shown, warning);
    // What happened to each sent replay, for a player who started the window
    // from a terminal (and for the tests); never the token.
    std::fprintf(stderr, "launcher: %s: %s\n", sendingFile.c_str(), shown.c_str());
    if (r.Final())
        Refresh();
}
