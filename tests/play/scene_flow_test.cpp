// The scenes around the stage, run through the whole program: loading, logo,
// title menu, ranking, game over and quitting.
#include "game_fixture.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_d3d.h"
#include "render/image_pool.h"

#include "play/game_state.h"
#include "play/ranking.h"
#include "play/title_scene.h"
#include "shell/main.h"
#include "shell/scene.h"
#include "sound/music.h"

namespace {

class SceneFlowTest : public GameTest {
protected:
    // Runs the game; script(frame) sets the keys of the next frame and may act.
    int Run(std::function<void(int)> script, DWORD limitMs = 60000)
    {
        return RunGame(
            [&](int frame) {
                log.scenes.push_back(currentScene);
                params.push_back(currentSceneParam);
                script(frame);
            },
            limitMs);
    }
    // Presses Z for one frame at frame `at` (its effect shows in frame at + 1).
    static void TapZ(int frame, int at)
    {
        if (frame == at)
            HoldKeys({kKeyZ});
        else if (frame == at + 1)
            HoldKeys({});
    }
    int SoundCount(const std::string& name) const
    {
        int n = 0;
        for (const std::string& s : SoundNames())
            n += s == name ? 1 : 0;
        return n;
    }
    int MusicRenders(const std::string& file) const
    {
        int n = 0;
        for (const std::string& c : fake::MusicCalls())
            n += c == "RenderFile " + file ? 1 : 0;
        return n;
    }
    SceneLog log;
    std::vector<int> params;
};

TEST_F(SceneFlowTest, LoadingLogoTitleByThemselvesThenRankingAndQuit)
{
    int titleAt = 0, rankingAt = 0, backAt = 0;
    const int rc = Run([&](int frame) {
        if (titleAt == 0 && currentScene == SceneTitle)
            titleAt = frame;
        // On the title: down to the ranking, open it, close it, then down
        // twice more to the quit item.
        if (titleAt != 0) {
            const int t = frame - titleAt;
            if (t == 5)
                HoldKeys({kKeyDown});
            else if (t == 6)
                HoldKeys({});
            TapZ(t, 10);
            if (rankingAt == 0 && currentScene == SceneRanking)
                rankingAt = frame;
            TapZ(t, 40);
            if (rankingAt != 0 && backAt == 0 && currentScene == SceneTitle)
                backAt = frame;
            for (int at : {60, 62, 64})
                if (t == at)
                    HoldKeys({kKeyDown});
                else if (t == at + 1)
                    HoldKeys({});
            TapZ(t, 70);
        }
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(exitedFatally);
    // Frame 1 is the loading scene, which asks for the logo at once; the logo
    // then runs 240 frames (2..241) and the title starts in frame 242.
    ASSERT_GE(log.scenes.size(), 300u);
    EXPECT_EQ(log.scenes[0], SceneLoading);
    EXPECT_EQ(log.FirstFrameOf(SceneLogo), 2);
    EXPECT_EQ(titleAt, 242);
    EXPECT_EQ(params[titleAt - 1], 0);
    // The ranking came from the title (-1) and went back to it (-1).
    EXPECT_EQ(rankingAt, titleAt + 12);
    EXPECT_EQ(params[rankingAt - 1], -1);
    EXPECT_EQ(backAt, titleAt + 42);
    EXPECT_EQ(params[backAt - 1], -1);
    // The title music starts once: neither the ranking from the title nor the
    // title back from the ranking restarts it.
    EXPECT_EQ(MusicRenders("music/v_bgm01.mp3"), 1);
    // Quit from the menu's last item: the game ended in the frame after the
    // choice, with the ranking saved.
    EXPECT_EQ(log.scenes.size(), static_cast<size_t>(titleAt + 71));
    EXPECT_EQ(menuCursor, 3);
    EXPECT_EQ(ReadFile("ranking.qzr").size(), 336u);
    EXPECT_EQ(gameState.hiScore, 5000u);
    // A first start has no ranking file: that message and nothing else.
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"Ranking Data Error!"});
}

TEST_F(SceneFlowTest, LogoIsSkippedByButtonOneOrALeftClick)
{
    struct Case {
        const char* name;
        bool click;
    };
    for (const Case c : {Case{"button 1", false}, Case{"left click", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        log = {};
        params.clear();
        Run([&](int frame) {
            if (frame == 20) {
                if (c.click)
                    fake::PostAt(fake::Now(), WM_LBUTTONDOWN, 0, MAKELPARAM(50, 60));
                else
                    HoldKeys({kKeyZ});
            }
            if (frame == 21)
                HoldKeys({});
            if (frame == 30)
                quitRequested = 1;
        });
        // Logo frames 2..20 ran; the press is seen in frame 21, which asks
        // for the title; the title starts in frame 22.
        EXPECT_EQ(log.scenes[20], SceneLogo);
        EXPECT_EQ(log.scenes[21], SceneTitle);
    }
}

struct MenuStep {
    std::vector<int> keys;
    int cursor;
    int pushSounds; // "push" sounds so far
};

TEST_F(SceneFlowTest, TitleCursorMovesOncePerPress)
{
    // Each step is one frame's keys on the title and the state after it.
    const std::vector<MenuStep> steps = {
        {{}, 0, 0},
        {{kKeyUp}, 0, 0},           // up at the top: no move, no sound, latch set
        {{}, 0, 0},                 // released: latch free
        {{kKeyDown}, 1, 1},         // one step
        {{kKeyDown}, 1, 1},         // held: no repeat
        {{kKeyDown}, 1, 1},
        {{}, 1, 1},
        {{kKeyDown}, 2, 2},         // pressed again
        {{}, 2, 2},
        {{kKeyUp, kKeyDown}, 1, 3}, // both: up wins
        {{}, 1, 3},
        {{kKeyDown}, 2, 4},
        {{}, 2, 4},
        {{kKeyDown}, 3, 5},
        {{}, 3, 5},
        {{kKeyDown}, 3, 5},         // the bottom: no wrap, no sound
    };
    int titleAt = 0;
    std::vector<std::pair<int, int>> seen;
    Run([&](int frame) {
        if (titleAt == 0 && currentScene == SceneTitle) {
            titleAt = frame;
            fake::SoundsStarted().clear();
        }
        if (titleAt == 0)
            return;
        const int t = frame - titleAt; // t = 0: the title's first frame is done
        if (t >= 1 && t <= static_cast<int>(steps.size()))
            seen.push_back({menuCursor, SoundCount("sound/push.wav")});
        if (t < static_cast<int>(steps.size())) {
            BYTE* keys = fake::Input().keys;
            std::fill(keys, keys + 256, 0);
            for (int k : steps[t].keys)
                keys[k] = 0x80;
        } else {
            quitRequested = 1;
        }
    });
    ASSERT_EQ(seen.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].first, steps[i].cursor);
        EXPECT_EQ(seen[i].second, steps[i].pushSounds);
    }
}

TEST_F(SceneFlowTest, HitBoxItemTogglesAndStartRequestsTheStage)
{
    int titleAt = 0;
    std::vector<int> hitBox;
    std::vector<bool> kept;
    int stageAt = 0;
    Run([&](int frame) {
        if (titleAt == 0 && currentScene == SceneTitle)
            titleAt = frame;
        if (titleAt == 0)
            return;
        const int t = frame - titleAt;
        for (int at : {2, 4})
            if (t == at)
                HoldKeys({kKeyDown});
            else if (t == at + 1)
                HoldKeys({});
        TapZ(t, 10);
        if (t == 12) {
            hitBox.push_back(gameState.showHitBox);
            kept.push_back(fake::config().hitBoxOption);
        }
        TapZ(t, 14);
        if (t == 16) {
            hitBox.push_back(gameState.showHitBox);
            kept.push_back(fake::config().hitBoxOption);
        }
        for (int at : {20, 22})
            if (t == at)
                HoldKeys({kKeyUp});
            else if (t == at + 1)
                HoldKeys({});
        TapZ(t, 30);
        if (stageAt == 0 && currentScene == SceneStage)
            stageAt = t;
        if (t == 40)
            quitRequested = 1;
    });
    EXPECT_EQ(hitBox, (std::vector<int>{1, 0}));
    // Each choice is kept at once, for the next run.
    EXPECT_EQ(kept, (std::vector<bool>{true, false}));
    // Item 0 plays the start jingle and requests the stage.
    EXPECT_EQ(stageAt, 32);
    EXPECT_EQ(SoundCount("sound/clear.wav"), 1);
}

// A run starts with the hit box as an earlier run left it; F3 changes it and
// keeps the change too.
TEST_F(SceneFlowTest, TheHitBoxShowsAsAnEarlierRunLeftIt)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        fake::config().hitBoxOption = earlier;
        int atTitle = -1, afterF3 = -1;
        bool keptAfterF3 = earlier;
        Run([&](int frame) {
            if (atTitle < 0 && currentScene == SceneTitle) {
                atTitle = gameState.showHitBox;
                fake::Send(WM_KEYDOWN, VK_F3, 1);
            } else if (atTitle >= 0 && afterF3 < 0) {
                afterF3 = gameState.showHitBox;
                keptAfterF3 = fake::config().hitBoxOption;
                quitRequested = 1;
            }
            (void)frame;
        });
        EXPECT_EQ(atTitle, earlier ? 1 : 0);
        EXPECT_EQ(afterF3, earlier ? 0 : 1);
        EXPECT_EQ(keptAfterF3, !earlier);
    }
}

TEST_F(SceneFlowTest, GameOverEntersTheResultAndShowsItsPlace)
{
    struct Case {
        const char* name;
        uint32_t score;
        int level;
        int place;
    };
    const Case cases[] = {
        {"second place", 4900, 7, 2},
        {"below the table", 100, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        log = {};
        params.clear();
        int overAt = 0, rankingAt = 0;
        Run([&](int frame) {
            if (currentScene == SceneTitle && overAt == 0 && frame > 250) {
                // As the stage does when the last life is lost.
                gameState.score = c.score;
                gameState.level = c.level;
                RequestScene(SceneGameOver, 0);
                overAt = frame + 1;
            }
            if (overAt != 0)
                TapZ(frame, overAt + 3);
            if (rankingAt == 0 && currentScene == SceneRanking)
                rankingAt = frame;
            if (rankingAt != 0 && frame == rankingAt + 5)
                quitRequested = 1;
        });
        ASSERT_NE(rankingAt, 0);
        EXPECT_EQ(log.scenes[overAt - 1], SceneGameOver);
        EXPECT_EQ(rankingAt, overAt + 5);
        EXPECT_EQ(params[rankingAt - 1], c.place);
        // Entered into the table that is saved at shutdown.
        rankingTable = RankingDefaultTable();
        unlink("error.log");
        RankingLoad();
        if (c.place > 0) {
            EXPECT_EQ(rankingTable.entries[c.place - 1].score, c.score);
            EXPECT_EQ(rankingTable.entries[c.place - 1].level, c.level);
        } else {
            EXPECT_EQ(rankingTable.entries[19].score, 1200u);
        }
    }
}

// The result is on disk the moment it enters the table: a game killed right
// after the entry, before the ranking is even shown, keeps it.
TEST_F(SceneFlowTest, AResultSurvivesAKillRightAfterItsEntry)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int overAt = 0;
        Run([&](int frame) {
            if (currentScene == SceneTitle && overAt == 0 && frame > 250) {
                gameState.score = 4900;
                gameState.level = 7;
                RequestScene(SceneGameOver, 0);
                overAt = frame + 1;
            }
            if (overAt != 0)
                TapZ(frame, overAt + 3);
            // The frame that entered the result is done; the ranking comes next.
            if (currentScene == SceneGameOver && IsSwitchRequested())
                raise(SIGKILL);
        });
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(FileExists("ranking.qzr.tmp"));
    rankingTable = RankingDefaultTable();
    unlink("error.log");
    RankingLoad();
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_EQ(rankingTable.entries[1].score, 4900u);
    EXPECT_EQ(rankingTable.entries[1].level, 7);
}

// A result that could not be saved is told on the ranking screen: a quiet row
// of image\notice01.png (in the player's language) naming the reason, below
// the table. A save that worked shows nothing more than before.
TEST_F(SceneFlowTest, TheRankingScreenTellsAResultThatWasNotSaved)
{
    const struct {
        const char* name;
        const char* folderInTheWay; // a folder of this name in the working folder
        rlim_t fileSizeLimit;       // writes beyond it fail, as on a full disk
        int row;                    // -1: no notice
    } cases[] = {
        {"saved", nullptr, RLIM_INFINITY, -1},
        {"the disk is full", nullptr, 200, 0},
        {"ranking.qzr cannot be read (a folder in its place)", "ranking.qzr", RLIM_INFINITY, 2},
        {"another reason (a folder where the replacement goes)", "ranking.qzr.tmp", RLIM_INFINITY, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("ranking.qzr");
        rmdir("ranking.qzr");
        rmdir("ranking.qzr.tmp");
        if (c.folderInTheWay != nullptr)
            ASSERT_EQ(mkdir(c.folderInTheWay, 0755), 0);
        rankingTable = RankingDefaultTable();
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldXfsz = signal(SIGXFSZ, SIG_IGN);
        int overAt = 0, rankingAt = 0, noticeDraws = 0;
        float top = -1, bottom = -1, left = -1, v0 = -1, v1 = -1;
        Run([&](int frame) {
            if (currentScene == SceneTitle && overAt == 0 && frame > 250) {
                gameState.score = 9000;
                gameState.level = 7;
                RequestScene(SceneGameOver, 0);
                overAt = frame + 1;
                if (c.fileSizeLimit != RLIM_INFINITY) {
                    const rlimit limit{c.fileSizeLimit, saved.rlim_max};
                    setrlimit(RLIMIT_FSIZE, &limit);
                }
            }
            if (overAt != 0)
                TapZ(frame, overAt + 3);
            auto* device = static_cast<FakeDevice*>(fake::LastDevice());
            if (rankingAt == 0 && currentScene == SceneRanking) {
                rankingAt = frame;
                // Record what the next frame draws.
                fake::config().recordDraws = true;
                device->ClearDraws();
            }
            if (rankingAt != 0 && frame == rankingAt + 1) {
                fake::config().recordDraws = false;
                for (const fake::DrawRecord& d : device->Draws()) {
                    if (imagePool[300].texture == nullptr || d.texture != imagePool[300].texture)
                        continue;
                    ++noticeDraws;
                    left = top = v0 = 1e9f;
                    bottom = v1 = -1e9f;
                    for (const fake::DrawVertex& v : d.vertices) {
                        left = std::min(left, v.x);
                        top = std::min(top, v.y);
                        bottom = std::max(bottom, v.y);
                        v0 = std::min(v0, v.v);
                        v1 = std::max(v1, v.v);
                    }
                }
                setrlimit(RLIMIT_FSIZE, &saved);
                quitRequested = 1;
            }
        });
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldXfsz);
        ASSERT_NE(rankingAt, 0);
        if (c.row < 0) {
            EXPECT_EQ(noticeDraws, 0);
            EXPECT_EQ(imagePool[300].texture, nullptr);
            continue;
        }
        EXPECT_EQ(noticeDraws, 1);
        // Centred below the table's last line, the reason's row of the picture.
        EXPECT_NEAR(left, 64, 1);
        EXPECT_NEAR(top, 450, 1);
        EXPECT_NEAR(bottom, 474, 1);
        EXPECT_NEAR(v0 * 128, 24 * c.row, 0.5);
        EXPECT_NEAR(v1 * 128, 24 * c.row + 24, 0.5);
    }
    rmdir("ranking.qzr");
    rmdir("ranking.qzr.tmp");
}

TEST_F(SceneFlowTest, FatalDeviceLossSavesTheRankingLoadedInThisRun)
{
    Run([&](int frame) {
        if (frame == 10) {
            RankingInsert(9999, 4);
            fake::config().cooperativeLevel.push_back(D3DERR_DEVICENOTRESET);
            fake::config().resetResult = D3DERR_INVALIDCALL;
        }
    });
    EXPECT_TRUE(exitedFatally);
    rankingTable = RankingDefaultTable();
    RankingLoad();
    EXPECT_EQ(rankingTable.entries[0].score, 9999u);
}

} // namespace
