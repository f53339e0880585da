// The stage and stage-clear scenes run through the whole program: lives lost,
// the game's end, clearing a stage, the wait after a lost life, and the way
// from stage 15 through the ending to stage 16.
#include "game_fixture.h"

#include "fake_d3d.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/stage_scene.h"
#include "render/image_pool.h"
#include "shell/main.h"
#include "shell/scene.h"

namespace {

class StageTest : public GameTest {
protected:
    // Runs the game; as soon as the title shows, a stage at `level` is asked
    // for. step(t) then runs after every drawn frame, t = 0 after the stage's
    // first frame. Ends after `frames` stage-side frames.
    void RunStage(int level, int frames, std::function<void(int t)> step)
    {
        int stageAt = 0;
        RunGame([&](int frame) {
            scenes.push_back(currentScene);
            if (stageAt == 0 && currentScene == SceneTitle && !IsSwitchRequested()) {
                gameState.level = level;
                RequestScene(SceneStage, 0);
                stageAt = frame + 1;
                return;
            }
            if (stageAt == 0 || frame < stageAt)
                return;
            const int t = frame - stageAt;
            step(t);
            if (t >= frames)
                quitRequested = 1;
        });
        ASSERT_NE(stageAt, 0);
    }
    // Leaves only the enemies whose slots are listed alive.
    static void KeepEnemies(std::initializer_list<int> slots)
    {
        for (int i = 0; i < kEnemySlots; ++i) {
            bool keep = false;
            for (int s : slots)
                keep = keep || s == i;
            if (!keep)
                enemies[i] = Enemy{};
        }
    }
    // Makes the player die in the next frame (the last frame of its dying pose).
    static void PlayerDiesNextFrame()
    {
        player.dying = 1;
        player.counter = 31;
    }
    static void EnemyDiesNextFrame(int i)
    {
        enemies[i].dying = 1;
        enemies[i].counter = 31;
    }
    std::vector<int> scenes;
};

TEST_F(StageTest, LosingTheLastLifeEndsTheGameInThatFrame)
{
    int lostAt = -1;
    int livesIconsInThatFrame = -1;
    RunStage(1, 20, [&](int t) {
        if (t == 5) {
            gameState.lives = 1;
            PlayerDiesNextFrame();
            // Count what the next frame draws.
            fake::config().recordDraws = true;
            static_cast<FakeDevice*>(fake::LastDevice())->ClearDraws();
        }
        if (t == 6) {
            fake::config().recordDraws = false;
            if (IsSwitchRequested() && nextScene == SceneGameOver)
                lostAt = t;
            livesIconsInThatFrame = 0;
            for (const fake::DrawRecord& d : static_cast<FakeDevice*>(fake::LastDevice())->Draws())
                livesIconsInThatFrame += d.texture == imagePool[4].texture ? 1 : 0;
        }
    });
    EXPECT_EQ(lostAt, 6);
    EXPECT_EQ(gameState.lives, 0);
    // The side panel of that frame already shows no life.
    EXPECT_EQ(livesIconsInThatFrame, 0);
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), SceneGameOver), scenes.end());
}

TEST_F(StageTest, LifeIsTakenBeforeTheStageClearsWhenBothHappenTogether)
{
    std::vector<std::pair<int, int>> seen; // (t, lives) when the clear was asked for
    int pauseAt = -1;
    RunStage(1, 200, [&](int t) {
        if (t == 2) {
            KeepEnemies({0});
            shipAppeared = 1; // no bonus ship in this stage
            EnemyDiesNextFrame(0);
            PlayerDiesNextFrame();
        }
        if (t == 3 && missPause == 1)
            pauseAt = t;
        if (IsSwitchRequested() && nextScene == SceneStageClear && seen.empty())
            seen.push_back({t, gameState.lives});
    });
    // The frame both went: a life was taken and the wait began; the clear
    // came in the frame after, during the wait.
    EXPECT_EQ(pauseAt, 3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 4);
    EXPECT_EQ(seen[0].second, 2);
}

TEST_F(StageTest, TheBonusShipKeepsTheStageOpenUntilItHasFlown)
{
    int clearAt = -1, shipGoneAt = -1;
    RunStage(1, 700, [&](int t) {
        if (t == 2)
            KeepEnemies({}); // four or fewer left: the ship comes next frame
        if (t > 3 && shipGoneAt < 0 && !bonusShip.active)
            shipGoneAt = t;
        if (clearAt < 0 && IsSwitchRequested() && nextScene == SceneStageClear)
            clearAt = t;
        player.invincible = 1; // nothing may end this stage early
    });
    ASSERT_GT(shipGoneAt, 3);
    // At 1.5 pixels a frame the ship crosses 704 pixels in 470 frames; the
    // stage ends in the frame it leaves.
    EXPECT_GT(shipGoneAt, 400);
    EXPECT_EQ(clearAt, shipGoneAt);
}

TEST_F(StageTest, EnemiesPullBackDuringTheWaitAfterALostLife)
{
    struct Pull {
        float from, to;
    };
    const Pull pulls[] = {{350, 300}, {420, 330}, {250, 250}};
    std::vector<float> after;
    int respawnAt = -1;
    RunStage(1, 100, [&](int t) {
        if (t == 2) {
            KeepEnemies({0, 1, 2});
            shipAppeared = 1;
            for (int i = 0; i < 3; ++i) {
                enemies[i].y = pulls[i].from;
                enemies[i].x = 60.0f + 150.0f * static_cast<float>(i);
            }
            PlayerDiesNextFrame();
        }
        if (t == 93) {
            for (int i = 0; i < 3; ++i)
                after.push_back(enemies[i].y);
        }
        if (respawnAt < 0 && missPause == 0 && t > 3 && player.alive)
            respawnAt = t;
    });
    ASSERT_EQ(after.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], pulls[i].to) << i;
    // 90 frames of waiting (t 4..93), then the player returns, invincible.
    EXPECT_EQ(respawnAt, 94);
    EXPECT_EQ(gameState.lives, 2);
}

TEST_F(StageTest, StageFifteenLeadsToTheEndingAndThenStageSixteen)
{
    int endingAt = -1, nextStageAt = -1;
    uint32_t scoreAtEnding = 0;
    int livesAtEnding = 0;
    RunStage(15, 400, [&](int t) {
        if (t == 2) {
            KeepEnemies({});
            shipAppeared = 1;
            gameState.score = 123450;
            gameState.lives = 5;
        }
        if (endingAt < 0 && currentScene == SceneEnding) {
            endingAt = t;
            scoreAtEnding = gameState.score;
            livesAtEnding = gameState.lives;
        }
        if (endingAt >= 0 && t == endingAt + 10)
            HoldKeys({kKeyZ});
        if (endingAt >= 0 && t == endingAt + 11)
            HoldKeys({});
        if (nextStageAt < 0 && endingAt >= 0 && currentScene == SceneStage)
            nextStageAt = t;
    });
    // Cleared in frame 3; 120 frames of stage clear (4..123); the ending.
    EXPECT_EQ(endingAt, 124);
    EXPECT_EQ(gameState.level, 16);
    EXPECT_EQ(scoreAtEnding, 123450u);
    EXPECT_EQ(livesAtEnding, 5);
    EXPECT_EQ(nextStageAt, endingAt + 12);
    EXPECT_EQ(gameState.score, 123450u);
}

TEST_F(StageTest, OtherStagesLeadToTheNextStage)
{
    std::vector<int> levels;
    int clearedAt = -1;
    RunStage(3, 200, [&](int t) {
        if (t == 2) {
            KeepEnemies({});
            shipAppeared = 1;
        }
        if (clearedAt < 0 && currentScene == SceneStageClear)
            clearedAt = t;
        if (clearedAt >= 0 && currentScene == SceneStage && levels.empty())
            levels.push_back(gameState.level);
    });
    EXPECT_EQ(clearedAt, 4);
    EXPECT_EQ(levels, std::vector<int>{4});
}

} // namespace
