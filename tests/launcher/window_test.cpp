// The real launcher under Xvfb, driven through its window with xdotool: what
// it writes on close, how it starts the game in its own process, and what it
// looks like (a screenshot kept next to this test's build files).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "test_files.h"
#ifdef QZ_RANKD_PROGRAM
#include "rankd_process.h"
#endif

namespace {

const std::string kLauncher = QZ_LAUNCHER_PATH;
const std::string kStandin = QZ_STANDIN_PATH;

// Bounded waits: tries x 100 ms. They only give a slow machine time; no test
// asserts on how long anything took.
void Pause100ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe) != nullptr)
        out += buf;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// "started.txt" of the stand-in game as key -> rest of line.
std::map<std::string, std::string> ReadRecord(const std::string& path)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(TestReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        if (space != std::string::npos)
            fields[line.substr(0, space)] = line.substr(space + 1);
    }
    return fields;
}

class LauncherWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    pid_t pid = -1;
    std::string window;
    // Xvfb resets itself whenever its last client leaves, and refuses
    // connections while it does; between one launcher and the next there may
    // be no other client. Holding a connection for the whole test prevents that.
    Display* keepAlive = nullptr;

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is not installed";
        for (int i = 0; i < 50 && keepAlive == nullptr; ++i) {
            keepAlive = XOpenDisplay(nullptr);
            if (keepAlive == nullptr)
                Pause100ms();
        }
        ASSERT_NE(keepAlive, nullptr) << "cannot open the display";
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (keepAlive != nullptr)
            XCloseDisplay(keepAlive);
    }

    // Starts the launcher in the test folder; extra environment as NAME=VALUE.
    void Start(const std::vector<std::string>& env = {})
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir->Path().c_str()) != 0)
                _exit(126);
            // Whatever the launcher complains about goes with a failure report.
            FILE* err = fopen("launcher.err", "w");
            if (err != nullptr)
                dup2(fileno(err), 2);
            // The designed Japanese form unless a test asks for a language;
            // the captions' places and widths are checked below.
            std::vector<std::string> all = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"};
            all.insert(all.end(), env.begin(), env.end());
            for (const std::string& e : all)
                putenv(strdup(e.c_str()));
            execl(kLauncher.c_str(), "launcher", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits for a visible window of the launcher's process.
    void FindWindow()
    {
        for (int i = 0; i < 100 && window.empty(); ++i) {
            window = FirstLine(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid)));
            if (window.empty())
                Pause100ms();
        }
        ASSERT_FALSE(window.empty()) << "the launcher showed no window; it said: "
                                     << TestReadFile(dir->File("launcher.err"));
    }

    void StartAndFind(const std::vector<std::string>& env = {})
    {
        Start(env);
        FindWindow();
    }

    void Click(int x, int y)
    {
        Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
    }

    // Keys go where the pointer is when no window manager sets the focus, so
    // the pointer is parked on a bare spot of the form first.
    void Keys(const std::string& keys)
    {
        Shell("xdotool mousemove --window " + window + " 395 295");
        Shell("xdotool key --delay 60 " + keys);
    }

    // The window's close box: the request a window manager sends.
    void CloseBox()
    {
        Display* display = keepAlive;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(window);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        XFlush(display);
    }

    // The exit status, or -1 when the process did not end in time.
    int WaitExit(int tries = 100)
    {
        for (int i = 0; i < tries; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            Pause100ms();
        }
        return -1;
    }

    bool WaitForFile(const std::string& name, int tries = 100)
    {
        for (int i = 0; i < tries; ++i) {
            if (std::filesystem::exists(dir->File(name)))
                return true;
            Pause100ms();
        }
        return false;
    }

    void PlaceStandin(const std::string& name)
    {
        std::filesystem::copy_file(kStandin, dir->File(name));
    }
};

// Centres of the controls, in the form's own coordinates.
const int kCheckBox1[2] = {77, 108};
const int kCheckBox2[2] = {77, 158};
const int kButton1[2] = {145, 212};
const int kButton2[2] = {145, 262};

TEST_F(LauncherWindowTest, NoFileOpensUncheckedAndEscapeSaves)
{
    StartAndFind();
    Keys("Escape");
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(TestReadFile(dir->File("disp.ini")), "FULLSCREEN\t0\nTEXMODE\t0\n");
}

TEST_F(LauncherWindowTest, CheckFirstBoxAndQuit)
{
    StartAndFind();
    Click(kCheckBox1[0], kCheckBox1[1]);
    Click(kButton2[0], kButton2[1]);
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(TestReadFile(dir->File("disp.ini")), "FULLSCREEN\t1\nTEXMODE\t0\n");
}

TEST_F(LauncherWindowTest, TwoOpensUncheckedAndCloseBoxRewritesZero)
{
    TestWriteFile(dir->File("disp.ini"), "FULLSCREEN\t2\r\nTEXMODE\t1\r\n");
    StartAndFind();
    CloseBox();
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(TestReadFile(dir->File("disp.ini")), "FULLSCREEN\t0\nTEXMODE\t1\n");
}

// Focus starts on the first button; Tab walks Button1, Button2, CheckBox1,
// CheckBox2 (then the added settings); Space toggles; Enter presses the
// focused button.
TEST_F(LauncherWindowTest, KeyboardOnly)
{
    struct {
        const char* keys;
        int status;
        const char* file;
    } cases[] = {
        {"Tab Tab space Tab space Escape", 0, "FULLSCREEN\t1\nTEXMODE\t1\n"},
        {"Tab Tab space shift+Tab Return", 0, "FULLSCREEN\t1\nTEXMODE\t0\n"},
        {"Tab Tab Tab space Tab Tab Tab space space Escape", 0, "FULLSCREEN\t0\nTEXMODE\t1\n"},
        // Enter on the first button starts the game; there is none here.
        {"Return", 255, "FULLSCREEN\t0\nTEXMODE\t0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        std::filesystem::remove(dir->File("disp.ini"));
        window.clear();
        StartAndFind();
        Keys(c.keys);
        EXPECT_EQ(WaitExit(), c.status);
        EXPECT_EQ(TestReadFile(dir->File("disp.ini")), c.file);
    }
}

TEST_F(LauncherWindowTest, StartingTheGameReplacesTheProcess)
{
    TestWriteFile(dir->File("disp.ini"), "FULLSCREEN\t1\nTEXMODE\t1\n");
    PlaceStandin("quilzold");
    StartAndFind();
    Click(kCheckBox2[0], kCheckBox2[1]);
    Click(kButton1[0], kButton1[1]);
    ASSERT_TRUE(WaitForFile("started.txt"));
    auto record = ReadRecord(dir->File("started.txt"));
    EXPECT_EQ(record["pid"], std::to_string(pid)) << "the game must run in the launcher's process";
    EXPECT_EQ(record["argc"], "1");
    EXPECT_EQ(record["argv0"], "./quilzold");
    EXPECT_EQ(record["sockets"], "0") << "the launcher's display connection leaked into the game";
    // The file was written before the game started, with the boxes as shown.
    EXPECT_EQ(TestReadFile(dir->File("seen_disp.ini")), "FULLSCREEN\t1\nTEXMODE\t0\n");

    // The game's own window appears, and the launcher's is gone.
    std::string game;
    for (int i = 0; i < 100 && game.empty(); ++i) {
        game = FirstLine(Shell("xdotool search --onlyvisible --name Ver1.0"));
        if (game.empty())
            Pause100ms();
    }
    ASSERT_FALSE(game.empty()) << "the game could not open its window";
    EXPECT_EQ(Shell("xdotool getwindowpid " + game), std::to_string(pid));
    EXPECT_EQ(Shell("xdotool search --onlyvisible --class launcher"), "");
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(), 1000 + SIGTERM);
}

// Which program the launcher becomes, by what is in its folder. PATH is never
// searched, and a file that is not executable does not count.
TEST_F(LauncherWindowTest, ChoosesTheProgramToStart)
{
    struct {
        const char* name;
        bool quilzold, quilzoldExecutable, mainhall, onPath;
        const char* expected;  // argv[0] of the started program, or nullptr for exit 255
    } cases[] = {
        {"game", true, true, false, false, "./quilzold"},
        {"fallback", false, false, true, false, "./mainhall"},
        {"both", true, true, true, false, "./quilzold"},
        {"game not executable", true, false, true, false, "./mainhall"},
        {"neither", false, false, false, false, nullptr},
        {"only on PATH", false, false, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir = std::make_unique<TempDir>();
        if (c.quilzold) {
            PlaceStandin("quilzold");
            if (!c.quilzoldExecutable)
                chmod(dir->File("quilzold").c_str(), 0644);
        }
        if (c.mainhall)
            PlaceStandin("mainhall");
        std::vector<std::string> env;
        if (c.onPath) {
            std::filesystem::create_directory(dir->File("bin"));
            std::filesystem::copy_file(kStandin, dir->File("bin/quilzold"));
            std::filesystem::copy_file(kStandin, dir->File("bin/mainhall"));
            env.push_back("PATH=" + dir->File("bin") + ":" + std::getenv("PATH"));
        }
        window.clear();
        StartAndFind(env);
        Click(kButton1[0], kButton1[1]);
        if (c.expected == nullptr) {
            EXPECT_EQ(WaitExit(), 255);
            EXPECT_FALSE(std::filesystem::exists(dir->File("started.txt")));
        } else {
            ASSERT_TRUE(WaitForFile("started.txt"));
            auto record = ReadRecord(dir->File("started.txt"));
            EXPECT_EQ(record["pid"], std::to_string(pid));
            EXPECT_EQ(record["argv0"], c.expected);
            kill(pid, SIGTERM);
            WaitExit();
        }
        EXPECT_EQ(TestReadFile(dir->File("disp.ini")), "FULLSCREEN\t0\nTEXMODE\t0\n");
    }
}

// Tests run as root, so permissions stop nothing: a folder named disp.ini is
// what cannot be written here.
TEST_F(LauncherWindowTest, UnwritableFileStillStartsTheGame)
{
    ASSERT_EQ(mkdir(dir->File("disp.ini").c_str(), 0755), 0);
    PlaceStandin("quilzold");
    StartAndFind();
    Click(kCheckBox1[0], kCheckBox1[1]);
    Click(kButton1[0], kButton1[1]);
    ASSERT_TRUE(WaitForFile("started.txt"));
    EXPECT_EQ(ReadRecord(dir->File("started.txt"))["pid"], std::to_string(pid));
    EXPECT_TRUE(std::filesystem::is_directory(dir->File("disp.ini")));
}

// What a person sees: kept as a PNG next to this test's build files. The
// pixels named here are the ones that show the form is drawn as designed.
TEST_F(LauncherWindowTest, Screenshot)
{
    std::filesystem::create_directory(dir->File("image"));
    bool realPicture = std::filesystem::exists(QZ_DIST_BACKGROUND);
    if (realPicture)
        std::filesystem::copy_file(QZ_DIST_BACKGROUND, dir->File("image/launcher_bg.png"));
    else
        ASSERT_TRUE(TestWritePng(dir->File("image/launcher_bg.png"), 400, 300));
    ASSERT_TRUE(TestWritePng(dir->File("image/icon_launcher.png"), 64, 64));
    StartAndFind();

    std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
    std::string screen = Shell("xdotool getdisplaygeometry");
    int wx = 0, wy = 0, sw = 0, sh = 0;
    ASSERT_EQ(sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &wx, &wy), 2);
    ASSERT_EQ(sscanf(screen.c_str(), "%d %d", &sw, &sh), 2);
    EXPECT_EQ(wx, (sw - 400) / 2) << "centred on the screen";
    EXPECT_EQ(wy, (sh - 300) / 2);

    const std::string shot = QZ_SHOT_PATH;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(wy + y) * w + wx + x) * 3];
        return TestRgb{p[0], p[1], p[2]};
    };
    auto isInfoBk = [](TestRgb c) { return c.r == 255 && c.g == 255 && c.b == 225; };
    // The form may not be drawn yet when its window first shows.
    bool drawn = false;
    for (int i = 0; i < 50 && !drawn; ++i) {
        Shell("import -window root " + shot);
        drawn = TestReadPng(shot, &w, &h, &rgb) && isInfoBk(pixel(313, 121));
        if (!drawn)
            Pause100ms();
    }
    ASSERT_TRUE(drawn) << "no drawn form in " << shot;

    // Pale yellow behind the hint; the check boxes' captions are drawn on the
    // panel itself: past their captions the picture shows.
    int bw = 0, bh = 0;
    std::vector<uint8_t> background;
    ASSERT_TRUE(TestReadPng(dir->File("image/launcher_bg.png"), &bw, &bh, &background));
    for (auto at : {std::pair<int, int>{259, 101}, {268, 152}, {71, 115}}) {
        SCOPED_TRACE(at.first);
        const uint8_t* want = &background[(static_cast<size_t>(at.second) * bw + at.first) * 3];
        TestRgb got = pixel(at.first, at.second);
        EXPECT_EQ(got.r, want[0]);
        EXPECT_EQ(got.g, want[1]);
        EXPECT_EQ(got.b, want[2]);
    }
    // Button face grey inside the buttons, clear of their captions.
    TestRgb face = pixel(60, 212);
    EXPECT_EQ(face.r, 240);
    EXPECT_EQ(face.g, 240);
    EXPECT_EQ(face.b, 240);
    // The picture is drawn unscaled from the top-left corner.
    if (!realPicture) {
        for (auto at : {std::pair<int, int>{5, 5}, {395, 5}, {5, 295}, {395, 295}}) {
            TestRgb want = TestGradientPixel(at.first, at.second, 400, 300);
            TestRgb got = pixel(at.first, at.second);
            EXPECT_EQ(got.r, want.r);
            EXPECT_EQ(got.g, want.g);
            EXPECT_EQ(got.b, want.b);
        }
    }
    // The captions are drawn: a row through the hint line has dark text
    // pixels from its start to near its end.
    int firstDark = -1, lastDark = -1;
    for (int x = 90; x < 315; ++x) {
        for (int y = 120; y < 132; ++y) {
            TestRgb c = pixel(x, y);
            if (c.r < 100 && c.g < 100 && c.b < 100) {
                if (firstDark < 0)
                    firstDark = x;
                lastDark = x;
            }
        }
    }
    EXPECT_GE(firstDark, 90);
    EXPECT_LE(firstDark, 100);
    EXPECT_GE(lastDark, 290);

    Keys("Escape");
    EXPECT_EQ(WaitExit(), 0);
}

// The captions follow the locale: English for an English one, the designed
// Japanese for a Japanese one and for C. Kept as launcher_shot_<locale>.png.
TEST_F(LauncherWindowTest, LanguagesOfTheCaptions)
{
    std::filesystem::create_directory(dir->File("image"));
    if (std::filesystem::exists(QZ_DIST_BACKGROUND))
        std::filesystem::copy_file(QZ_DIST_BACKGROUND, dir->File("image/launcher_bg.png"));
    else
        ASSERT_TRUE(TestWritePng(dir->File("image/launcher_bg.png"), 400, 300));
    // The English picture's heading, beside the original.
    const std::string englishBackground = QZ_DIST_BACKGROUND_EN;
    ASSERT_TRUE(std::filesystem::exists(englishBackground));
    std::filesystem::create_directory(dir->File("image/en"));
    std::filesystem::copy_file(englishBackground, dir->File("image/en/launcher_bg.png"));
    const std::string shotBase = QZ_SHOT_PATH;
    const std::string stem = shotBase.substr(0, shotBase.size() - 4);
    struct Shot {
        const char* lang;
        std::vector<uint8_t> rgb;  // the form's 400 x 300 pixels
    } shots[] = {{"en_US.UTF-8", {}}, {"ja_JP.UTF-8", {}}, {"C", {}}};
    for (Shot& s : shots) {
        SCOPED_TRACE(s.lang);
        window.clear();
        StartAndFind({std::string("LANG=") + s.lang});
        const std::string shot = stem + "_" + s.lang + ".png";
        std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
        int wx = 0, wy = 0;
        ASSERT_EQ(sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &wx, &wy), 2);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        // Drawn once the hint's pale yellow shows past its caption.
        bool drawn = false;
        for (int i = 0; i < 50 && !drawn; ++i) {
            Shell("import -window " + window + " " + shot);
            drawn = TestReadPng(shot, &w, &h, &rgb) && w == 400 && h == 300 &&
                    rgb[(121 * 400 + 313) * 3] == 255 && rgb[(121 * 400 + 313) * 3 + 2] == 225;
            if (!drawn)
                Pause100ms();
        }
        ASSERT_TRUE(drawn) << shot;
        s.rgb = rgb;
        Keys("Escape");
        EXPECT_EQ(WaitExit(), 0);
    }
    auto region = [](const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1) {
        std::vector<uint8_t> out;
        for (int y = y0; y < y1; ++y)
            out.insert(out.end(), rgb.begin() + (y * 400 + x0) * 3, rgb.begin() + (y * 400 + x1) * 3);
        return out;
    };
    const std::vector<uint8_t>& en = shots[0].rgb;
    const std::vector<uint8_t>& ja = shots[1].rgb;
    const std::vector<uint8_t>& c = shots[2].rgb;
    EXPECT_TRUE(c == ja) << "the C locale shows the original captions";
    // The start button's caption differs, and so does the heading under the
    // game's name; the name itself does not (it is never translated).
    EXPECT_FALSE(region(en, 52, 202, 239, 223) == region(ja, 52, 202, 239, 223));
    EXPECT_TRUE(region(en, 0, 0, 400, 52) == region(ja, 0, 0, 400, 52));
    EXPECT_FALSE(region(en, 20, 56, 240, 78) == region(ja, 20, 56, 240, 78));
}

// With a window manager handing out the focus, the start button still has it
// when the form opens: Enter starts the game (none here: status 255).
TEST_F(LauncherWindowTest, StartButtonHasTheFocusUnderAWindowManager)
{
    if (Shell("command -v openbox").empty())
        GTEST_SKIP() << "openbox is not installed";
    pid_t wm = fork();
    ASSERT_GE(wm, 0);
    if (wm == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The manager announces itself on the root window once it runs.
    bool managed = false;
    for (int i = 0; i < 50 && !managed; ++i) {
        managed = !Shell("xprop -root _NET_SUPPORTING_WM_CHECK | grep -F 'window id'").empty();
        if (!managed)
            Pause100ms();
    }
    StartAndFind();
    // The manager maps and focuses the window on its own schedule.
    for (int i = 0; i < 30 && Shell("xdotool getwindowfocus") != window; ++i)
        Pause100ms();
    Shell("xdotool key --delay 60 Return");
    const int status = WaitExit();
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    ASSERT_TRUE(managed) << "openbox did not start";
    EXPECT_EQ(status, 255);
}

// The real game, when it is built: started from the launcher it opens its
// own window, in the launcher's process.
TEST_F(LauncherWindowTest, StartsTheRealGame)
{
    const std::string gameDir = QZ_GAME_DIR;
    if (gameDir.empty() || !std::filesystem::exists(gameDir + "/quilzold"))
        GTEST_SKIP() << "the game is not part of this build";
    // Everything the game loads, shared by link; whatever it writes stays here.
    for (const auto& entry : std::filesystem::directory_iterator(gameDir)) {
        std::string name = entry.path().filename().string();
        if (name == "disp.ini" || name == "launcher" || name == "ranking.qzr" ||
            entry.path().extension() == ".log")
            continue;
        std::filesystem::create_symlink(entry.path(), dir->File(name));
    }
    StartAndFind({"SDL_AUDIODRIVER=dummy"});
    Click(kButton1[0], kButton1[1]);
    std::string game;
    for (int i = 0; i < 150 && game.empty(); ++i) {
        game = FirstLine(Shell("xdotool search --onlyvisible --name Ver1.0"));
        if (game.empty())
            Pause100ms();
    }
    ASSERT_FALSE(game.empty()) << "the game showed no window";
    EXPECT_EQ(Shell("xdotool getwindowpid " + game), std::to_string(pid));
    EXPECT_EQ(TestReadFile(dir->File("disp.ini")), "FULLSCREEN\t0\nTEXMODE\t0\n");
    kill(pid, SIGTERM);
    if (WaitExit(50) == -1) {
        kill(pid, SIGKILL);
        WaitExit();
    }
}

// The replays page, opened from the form's "Replays" button: Watch starts the
// game on the chosen replay in the launcher's process, Send hands it to a
// ranking server on this machine, which replays it to the same score and
// stage. Pictures of the page in both languages go to QZ_ARTEFACTS.
const int kReplaysButton[2] = {298, 157};
// In the page's own coordinates.
const int kPageWatch[2] = {65, 214};
const int kPageSend[2] = {183, 214};
const int kPageServer[2] = {300, 271};
const int kPageName[2] = {200, 315};
const int kPageClose[2] = {465, 400};

std::string KeptReplay(int score, int stage)
{
    return "# quilzold replay\n# version 1.0\n# date 2026-12-17T09:35:12+09:00\n# score " + std::to_string(score) +
           "\n# stage " + std::to_string(stage) + "\n# frames 12852\n" + TestReadFile(QZ_GAME_SCRIPT);
}

class LauncherReplaysTest : public LauncherWindowTest {
protected:
    std::string page;

    void PutReplays()
    {
        std::filesystem::create_directory(dir->File("replays"));
        TestWriteFile(dir->File("replays/2026-12-17_093512_1900_s3.txt"), KeptReplay(1900, 3));
        // Claims a point more than the game made.
        TestWriteFile(dir->File("replays/2026-12-16_210240_1901_s3.txt"),
                      "# quilzold replay\n# version 1.0\n# date 2026-12-16T21:02:40+09:00\n# score 1901\n# stage 3\n" +
                          TestReadFile(QZ_GAME_SCRIPT));
        TestWriteFile(dir->File("replays/2026-12-15_100000_5_s1.txt"), "damaged\n");
    }

    // Opens the page and waits until it is drawn (its message line's pale
    // yellow shows in its lower right corner).
    void OpenPage()
    {
        Click(kReplaysButton[0], kReplaysButton[1]);
        page.clear();
        for (int i = 0; i < 100 && page.empty(); ++i) {
            std::istringstream all(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid)));
            for (std::string w; std::getline(all, w);)
                if (!w.empty() && w != window)
                    page = w;
            if (page.empty())
                Pause100ms();
        }
        ASSERT_FALSE(page.empty()) << "no replays page; the launcher said: " << TestReadFile(dir->File("launcher.err"));
        const std::string shot = dir->File("page.png");
        bool drawn = false;
        for (int i = 0; i < 100 && !drawn; ++i) {
            int w = 0, h = 0;
            std::vector<uint8_t> rgb;
            Shell("import -window " + page + " " + shot);
            drawn = TestReadPng(shot, &w, &h, &rgb) && w == 520 && h == 420 && rgb[(382 * w + 505) * 3] == 255 &&
                    rgb[(382 * w + 505) * 3 + 2] == 225;
            if (!drawn)
                Pause100ms();
        }
        ASSERT_TRUE(drawn);
    }

    void PageClick(int x, int y)
    {
        Shell("xdotool mousemove --window " + page + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // Clicks into a text field, empties it and types; keys go where the
    // pointer is when no window manager sets the focus.
    void PageType(const int at[2], const std::string& text)
    {
        PageClick(at[0], at[1]);
        Shell("xdotool key --delay 30 ctrl+a BackSpace");
        Shell("xdotool type --delay 30 '" + text + "'");
    }

    bool WaitForSaid(const std::string& words, int tries = 1800)
    {
        for (int i = 0; i < tries; ++i) {
            if (TestReadFile(dir->File("launcher.err")).find(words) != std::string::npos)
                return true;
            Pause100ms();
        }
        return false;
    }

    // A picture of the page once it has stopped changing.
    void Shoot(const std::string& path)
    {
        std::string previous;
        for (int i = 0; i < 50; ++i) {
            Shell("import -window " + page + " " + path);
            const std::string now = TestReadFile(path);
            if (now == previous)
                return;
            previous = now;
            Pause100ms();
        }
    }
};

TEST_F(LauncherReplaysTest, WatchStartsTheGameOnTheChosenReplay)
{
    PutReplays();
    PlaceStandin("quilzold");
    StartAndFind();
    OpenPage();
    // The newest is chosen when the page opens; the second row is the older game.
    PageClick(100, 48);
    PageClick(kPageWatch[0], kPageWatch[1]);
    ASSERT_TRUE(WaitForFile("started.txt"));
    auto record = ReadRecord(dir->File("started.txt"));
    EXPECT_EQ(record["pid"], std::to_string(pid)) << "the game runs in the launcher's process, as started from the form";
    EXPECT_EQ(record["argc"], "3");
    EXPECT_EQ(record["argv0"], "./quilzold");
    EXPECT_EQ(record["argv1"], "--watch");
    EXPECT_EQ(record["argv2"], "replays/2026-12-16_210240_1901_s3.txt");
    EXPECT_EQ(record["sockets"], "0");
    // The form's settings were written before, as the start button does.
    EXPECT_EQ(TestReadFile(dir->File("disp.ini")), "FULLSCREEN\t0\nTEXMODE\t0\n");
}

#ifdef QZ_RANKD_PROGRAM
TEST_F(LauncherReplaysTest, SendsAReplayToALocalServerThatVerifiesIt)
{
    PutReplays();
    rankd_test::ServerProcess server;
    const std::string db = dir->File("rankd.db");
    ASSERT_TRUE(server.Start(QZ_RANKD_PROGRAM, {"--db", "sqlite:" + db}, dir->File("rankd.log")));
    const std::string address = server.address();
    const std::string artefacts = QZ_ARTEFACTS;
    std::filesystem::create_directories(artefacts);

    struct {
        const char* lang;
        const char* name;
        int row;           // in the page's list: 1 the genuine game, 2 the one claiming a point more
        const char* said;  // what the launcher tells the terminal at the end
        const char* db;
    } cases[] = {
        {"en_US.UTF-8", "tester", 35, "Verified: place 1 in the world ranking.", "tester|1900|3|verified"},
        {"ja_JP.UTF-8", "テスター", 48, "サーバーに却下されました：score 1901 claimed, 1900 replayed",
         "テスター|1901|3|rejected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        window.clear();
        std::filesystem::remove(dir->File("launcher.err"));
        // No server set yet in either language's first picture.
        std::filesystem::remove(dir->File("world.ini"));
        StartAndFind({std::string("LANG=") + c.lang});
        OpenPage();
        Shoot(artefacts + "/replays_" + c.lang + "_no_server.png");
        PageType(kPageServer, address);
        PageType(kPageName, c.name);
        PageClick(100, c.row);
        PageClick(kPageSend[0], kPageSend[1]);
        ASSERT_TRUE(WaitForSaid(c.said)) << TestReadFile(dir->File("launcher.err"));
        Shoot(artefacts + "/replays_" + c.lang + "_sent.png");
        EXPECT_EQ(rankd_test::SqliteQuery(db, std::string("SELECT name, score, stage, status FROM runs WHERE name = '") +
                                                  c.name + "'"),
                  c.db);
        PageClick(kPageClose[0], kPageClose[1]);
        Keys("Escape");
        EXPECT_EQ(WaitExit(), 0);
        EXPECT_EQ(TestReadFile(dir->File("world.ini")), "server=" + address + "\nname=" + c.name + "\n");
    }
    // Each name's token is kept, readable by the player alone, and never said.
    struct stat st {};
    ASSERT_EQ(stat(dir->File("world_tokens").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::istringstream tokens(TestReadFile(dir->File("world_tokens")));
    int count = 0;
    for (std::string line; std::getline(tokens, line); ++count) {
        const std::string token = line.substr(line.rfind('\t') + 1);
        EXPECT_EQ(token.size(), 64u);
        EXPECT_EQ(TestReadFile(dir->File("launcher.err")).find(token), std::string::npos);
    }
    EXPECT_EQ(count, 2);
}
#endif

} // namespace
