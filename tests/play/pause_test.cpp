// The player's pause on the fake backend. The recorded game of the replay test
// is played again with pauses of every kind in it (keys, focus, minimising;
// going on with P or button 1): it must end with the reference trace and
// ranking, take no drawn frame while paused, keep the 17/16 ms turn after each
// pause, and stop the music meanwhile. The paused picture is the frozen field,
// dimmed.
#include "game_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "fake_d3d.h"
#include "input_script.h"
#include "play/enemies.h"
#include "play/player.h"
#include "play/random.h"
#include "play/stage_scene.h"
#include "replay_trace.h"
#include "shell/main.h"
#include "shell/pause.h"
#include "shell/scene.h"
#include "win32.h"

namespace {

enum class Away { PKey, PauseKey, Escape, FocusLost, Minimised };
enum class Back { None, PKey, Fire, PKeyWithFireHeld };

struct PauseCase {
    int afterFrame; // the pause is asked for after this drawn frame
    Away how;
    Back back;
    bool pauses; // false: the scene does not pause
};

// Drawn frames 15-5236 are stage 1, 5237-5356 its clear banner, 12852-12900
// the game over (see reference_trace.txt). The script presses Z in frames 58
// and 92: a pause just before them that reads button 1 must leave that press
// to the game.
const PauseCase kPauses[] = {
    {13, Away::PKey, Back::None, false},
    {57, Away::PKey, Back::PKeyWithFireHeld, true},
    {91, Away::FocusLost, Back::Fire, true},
    {269, Away::Minimised, Back::PKey, true},
    {1500, Away::Escape, Back::Fire, true},
    {5300, Away::PauseKey, Back::Fire, true},
    {12860, Away::PKey, Back::None, false},
};

constexpr DWORD kPauseLengthMs = 2000;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

class PauseTest : public GameTest {
protected:
    // What one pause looked like from the outside.
    struct Seen {
        int framesBefore = -1, framesMidway = -1, framesDuring = -1;
        bool pausedMidway = false, pausedDuring = false;
        std::string musicDuring = "?";
        int picturesDuring = 0;
        DWORD backAt = 0;
    };

    void Ask(Away how)
    {
        switch (how) {
        case Away::PKey:
            fake::Send(WM_KEYDOWN, 'P', 1);
            break;
        case Away::PauseKey:
            fake::Send(WM_KEYDOWN, VK_PAUSE, 1);
            break;
        case Away::Escape:
            fake::Send(WM_KEYDOWN, VK_ESCAPE, 1);
            break;
        case Away::FocusLost:
        case Away::Minimised:
            fake::SetForeground(false);
            fake::Send(WM_ACTIVATE, MAKELPARAM(WA_INACTIVE, how == Away::Minimised ? 1 : 0));
            break;
        }
    }

    // Schedules one pause, starting now (just after drawn frame n).
    void Schedule(const PauseCase& c, Seen& seen, const int& frame)
    {
        const DWORD t0 = fake::Now();
        seen.framesBefore = frame;
        fake::At(t0 + 3, [this, c] {
            // The player lets go of the keys to pause; the script's keys of
            // the next frame come back once play goes on.
            if (c.pauses)
                HoldKeys({});
            Ask(c.how);
        });
        if (c.how == Away::FocusLost || c.how == Away::Minimised)
            fake::At(t0 + 500, [] {
                fake::SetForeground(true);
                fake::Send(WM_ACTIVATE, WA_ACTIVE);
            });
        fake::At(t0 + 400, [&seen, &frame] {
            seen.framesMidway = frame;
            seen.pausedMidway = gamePaused;
        });
        fake::At(t0 + 1000, [&seen] {
            seen.pausedDuring = gamePaused;
            seen.musicDuring = fake::MusicPlaying();
            picturesSeen = 0;
        });
        const DWORD back = t0 + kPauseLengthMs;
        fake::At(back - 1, [&seen, &frame] {
            seen.framesDuring = frame;
            seen.picturesDuring = picturesSeen;
        });
        switch (c.back) {
        case Back::None:
            break;
        case Back::PKey:
            fake::At(back, [] { fake::Send(WM_KEYDOWN, 'P', 1); });
            seen.backAt = back;
            break;
        case Back::Fire:
            // Pressed and let go within the pause; the script's keys return after.
            fake::At(back - 100, [] { fake::PressKey(kKeyZ); });
            fake::At(back, [] { fake::ReleaseKey(kKeyZ); });
            // Seen by the frame tick that follows, one millisecond on.
            seen.backAt = back + 1;
            break;
        case Back::PKeyWithFireHeld:
            fake::At(back - 100, [] { fake::PressKey(kKeyZ); });
            fake::At(back, [] { fake::Send(WM_KEYDOWN, 'P', 1); });
            seen.backAt = back;
            break;
        }
        fake::At(back + 2, [this, &frame] { script.FillKeyboard(frame + 1, fake::Input().keys); });
    }

    InputScript script;
    static int picturesSeen;
};

int PauseTest::picturesSeen = 0;

TEST_F(PauseTest, RecordedGameWithPausesReplaysToTheReferenceAndTakesNoFrames)
{
    // The reference starts from a fresh process: no earlier game's field.
    player = Player{};
    std::fill(std::begin(shots), std::end(shots), Shot{});
    std::fill(std::begin(enemies), std::end(enemies), Enemy{});
    std::fill(std::begin(bullets), std::end(bullets), Bullet{});
    bonusShip = BonusShip{};
    lastEnemyBoost = shipAppeared = 0;
    randomState = 0;
    missPause = missTimer = 0;
    stageFrame = clearFrame = 0;
    std::string error;
    ASSERT_TRUE(script.Load(QZ_REPLAY_DIR "/game_script.txt", &error)) << error;
    const std::vector<std::string> reference = Lines(ReadFile(QZ_REPLAY_DIR "/reference_trace.txt"));
    ASSERT_GT(reference.size(), 12000u);

    int picturesInAll = 0;
    fake::config().onCall = [&picturesInAll](const std::string& line) {
        if (line == "Present pause") {
            ++picturesSeen;
            ++picturesInAll;
        }
    };
    std::vector<std::string> trace;
    std::vector<DWORD> frameTimes(1, 0);
    Seen seen[std::size(kPauses)];
    int frame = 0;
    script.FillKeyboard(1, fake::Input().keys);
    RunGame(
        [&](int n) {
            frame = n;
            trace.push_back(ReplayTraceLine(static_cast<uint32_t>(n)));
            frameTimes.push_back(fake::Now());
            script.FillKeyboard(static_cast<uint32_t>(n + 1), fake::Input().keys);
            for (size_t i = 0; i < std::size(kPauses); ++i)
                if (kPauses[i].afterFrame == n)
                    Schedule(kPauses[i], seen[i], frame);
            fake::Calls().clear();
        },
        300000);

    ASSERT_EQ(trace.size(), reference.size());
    for (size_t i = 0; i < trace.size(); ++i)
        ASSERT_EQ(trace[i], reference[i]) << "drawn frame " << i + 1;
    EXPECT_EQ(ReadFile("ranking.qzr"), ReadFile(QZ_REPLAY_DIR "/reference_ranking.qzr"));

    // Only the five pauses showed paused pictures.
    EXPECT_GE(picturesInAll, 5 * 10);
    EXPECT_LE(picturesInAll, 5 * 12);
    for (size_t i = 0; i < std::size(kPauses); ++i) {
        const PauseCase& c = kPauses[i];
        SCOPED_TRACE("pause after frame " + std::to_string(c.afterFrame));
        EXPECT_EQ(seen[i].framesBefore, c.afterFrame);
        if (!c.pauses) {
            EXPECT_FALSE(seen[i].pausedMidway);
            EXPECT_GT(seen[i].framesMidway, c.afterFrame + 20);
            continue;
        }
        EXPECT_TRUE(seen[i].pausedMidway);
        EXPECT_TRUE(seen[i].pausedDuring);
        EXPECT_EQ(seen[i].framesDuring, c.afterFrame) << "a drawn frame while paused";
        EXPECT_EQ(seen[i].musicDuring, "");
        // Shown again a few times a second, not at the game's pace.
        EXPECT_GE(seen[i].picturesDuring, 3);
        EXPECT_LE(seen[i].picturesDuring, 10);
        // The next frame keeps the turn of 17 and 16 ms, counted from the moment play went on.
        const int n = c.afterFrame;
        const DWORD before = frameTimes[n] - frameTimes[n - 1];
        EXPECT_EQ(frameTimes[n + 1] - seen[i].backAt, 33 - before);
        EXPECT_EQ(frameTimes[n + 2] - frameTimes[n + 1], before);
    }
}

// The paused picture: the field of the last drawn frame, darkened, with the
// sign across its middle; nothing of the game moves while it is shown.
TEST_F(PauseTest, PausedPictureIsTheFrozenFieldDimmed)
{
    fake::config().recordDraws = true;
    std::vector<uint32_t> lastFrame;
    std::vector<uint32_t> pausedPicture;
    unsigned frozenStageFrame = 0;
    constexpr int kPauseAfter = 40;
    RunGame(
        [&](int n) {
            // Z skips the logo and starts a game from the title.
            HoldKeys(n == 10 || n == 12 ? std::initializer_list<int>{kKeyZ} : std::initializer_list<int>{});
            if (n == kPauseAfter) {
                ASSERT_EQ(currentScene, SceneStage);
                lastFrame = static_cast<FakeDevice*>(fake::LastDevice())->BackBuffer();
                frozenStageFrame = stageFrame;
                const DWORD t0 = fake::Now();
                fake::At(t0 + 2, [] { fake::Send(WM_KEYDOWN, 'P', 1); });
                fake::At(t0 + 1500, [&] {
                    pausedPicture = static_cast<FakeDevice*>(fake::LastDevice())->BackBuffer();
                    EXPECT_EQ(stageFrame, frozenStageFrame);
                    quitRequested = 1;
                });
            }
        },
        5000);
    ASSERT_EQ(lastFrame.size(), 640u * 480u);
    // Above and below the sign every pixel is the frozen one, darkened to
    // about 7/16 of its brightness.
    int compared = 0, off = 0;
    for (int y = 0; y < 480; ++y) {
        if (y >= 160 && y < 330)
            continue;
        for (int x = 0; x < 640; ++x) {
            const uint32_t was = lastFrame[static_cast<size_t>(y) * 640 + x];
            const uint32_t now = pausedPicture[static_cast<size_t>(y) * 640 + x];
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((was >> shift) & 0xFF), b = static_cast<int>((now >> shift) & 0xFF);
                if (std::abs(b - a * 111 / 255) > 2)
                    ++off;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 640 * (480 - 170));
    EXPECT_EQ(off, 0);
    // The sign: pale letters on the dark band, brighter than anything of the
    // darkened field.
    int bright = 0;
    for (int y = 180; y < 280; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = pausedPicture[static_cast<size_t>(y) * 640 + x];
            if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0)
                ++bright;
        }
    EXPECT_GT(bright, 3000);
}

// Escape: in a stage it pauses, and only a second press quits, with the
// designed shutdown (the ranking saved); its key repeats do neither. Outside
// the stage it quits at once, as designed.
class EscapeTest : public PauseTest {
protected:
    // Escape is pressed after drawn frame escapeAfter (Z in frames 10 and 12
    // skips the logo and starts a game), its repeat 300 ms later, and Escape
    // again 300 ms after that.
    void Run(int escapeAfter, int scene)
    {
        constexpr LPARAM kRepeat = LPARAM{1} << 30;
        std::remove("ranking.qzr");
        const int result = RunGame(
            [&](int n) {
                lastFrame = n;
                HoldKeys(n == 10 || n == 12 ? std::initializer_list<int>{kKeyZ} : std::initializer_list<int>{});
                if (n != escapeAfter)
                    return;
                ASSERT_EQ(currentScene, scene);
                const DWORD t0 = fake::Now();
                escapeAt = t0;
                fake::At(t0 + 2, [] { fake::Send(WM_KEYDOWN, VK_ESCAPE, 1); });
                fake::At(t0 + 300, [this] {
                    pausedAfterFirst = gamePaused;
                    quitAfterFirst = quitRequested;
                    fake::Send(WM_KEYDOWN, VK_ESCAPE, 1 | kRepeat);
                });
                fake::At(t0 + 600, [this] {
                    pausedAfterRepeat = gamePaused;
                    quitAfterRepeat = quitRequested;
                    fake::Send(WM_KEYDOWN, VK_ESCAPE, 1);
                });
            },
            20000);
        EXPECT_EQ(result, 0);
        // The game ends at the last Escape, long before the run's time limit.
        EXPECT_LT(fake::Now(), escapeAt + 1000);
        EXPECT_EQ(lastFrame, escapeAfter) << "no frame is drawn after the first Escape";
        EXPECT_TRUE(FileExists("ranking.qzr")) << "the shutdown saves the ranking";
    }

    int lastFrame = 0;
    DWORD escapeAt = 0;
    bool pausedAfterFirst = false, pausedAfterRepeat = false;
    int quitAfterFirst = -1, quitAfterRepeat = -1;
};

TEST_F(EscapeTest, InTheStageItPausesAndASecondPressQuits)
{
    Run(40, SceneStage);
    EXPECT_TRUE(pausedAfterFirst);
    EXPECT_EQ(quitAfterFirst, 0);
    EXPECT_TRUE(pausedAfterRepeat) << "a held Escape's repeat neither quits nor goes on";
    EXPECT_EQ(quitAfterRepeat, 0);
}

TEST_F(EscapeTest, OnTheTitleItQuitsAtOnce)
{
    Run(12, SceneTitle);
    // The game had ended before the first check was due.
    EXPECT_FALSE(pausedAfterFirst);
    EXPECT_EQ(quitAfterFirst, -1);
}

} // namespace
