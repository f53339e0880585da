// Scoring: the high score and the extra-life thresholds.
#include "game_fixture.h"

#include "play/game_state.h"
#include "shell/main.h"
#include "sound/sound.h"

namespace {

// Each test gets a CSound in soundEffects, freed and nulled before the base TearDown. Extra-life
// sounds can then be started and counted.
class ScoreTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        soundEffects = new CSound(nullptr);
    }
    void TearDown() override
    {
        delete soundEffects;
        soundEffects = nullptr;
        GameTest::TearDown();
    }
    // This counts the starts of sound/1up.wav among the fake's recorded sounds. The record is
    // cleared for each case.
    static int ExtraLifeSounds()
    {
        int n = 0;
        for (const std::string& s : SoundNames())
            n += s == "sound/1up.wav" ? 1 : 0;
        return n;
    }
};

// The awards are given in order. The case then checks the resulting lives and the next extra-life
// threshold.
struct AwardCase {
    const char* name;
    std::vector<uint32_t> awards;
    int lives;
    uint32_t nextExtend;
};

TEST_F(ScoreTest, ExtraLivesComeAtMostOnePerAward)
{
    // After ResetAll the game has 3 lives and a threshold of 5000. Each threshold reached
    // multiplies the next by 2.2: 5000, 11000, 24200.
    const AwardCase cases[] = {
        {"just below the first threshold", {4999}, 3, 5000},
        {"exactly the first threshold", {5000}, 4, 11000},
        // 4990 + 6020 passes 5000 and 11000: one life, and the next award of
        // any size gives the second.
        {"one award past two thresholds", {4990, 6020}, 4, 11000},
        {"the next award then gives the second", {4990, 6020, 10}, 5, 24200},
        {"thresholds grow by 2.2", {5000, 6000, 13200, 29040, 63888}, 8, 257681},
    };
    for (const AwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts from reset score, lives and threshold, with an empty sound record.
        ResetAll();
        fake::SoundsStarted().clear();
        uint32_t total = 0;
        for (uint32_t points : c.awards) {
            AddScore(points);
            total += points;
        }
        EXPECT_EQ(gameState.score, total);
        EXPECT_EQ(gameState.lives, c.lives);
        EXPECT_EQ(gameState.nextExtendScore, c.nextExtend);
        // Exactly one extra-life sound must be heard for each life above the starting 3.
        EXPECT_EQ(ExtraLifeSounds(), c.lives - 3);
    }
}

TEST_F(ScoreTest, ThresholdSequenceAndHighScore)
{
    ResetAll();
    const uint32_t expected[] = {11000, 24200, 53240, 117128, 257681};
    for (uint32_t next : expected) {
        // Each award is exactly the gap to the threshold. 117128 × 2.2 = 257681.6 is kept as
        // 257681.
        AddScore(gameState.nextExtendScore - gameState.score);
        EXPECT_EQ(gameState.nextExtendScore, next);
    }
    // The high score follows the score only once the score reaches it.
    gameState.hiScore = 300000;
    // After 20 and then 299980 the score equals the high score and leaves it unchanged. The next
    // 50 pushes it to 300050.
    gameState.score = 0;
    AddScore(20);
    EXPECT_EQ(gameState.hiScore, 300000u);
    AddScore(299980);
    EXPECT_EQ(gameState.hiScore, 300000u);
    AddScore(50);
    EXPECT_EQ(gameState.hiScore, 300050u);
}

TEST_F(ScoreTest, NewGameKeepsHighScoreAndHitBoxSetting)
{
    // The high score and hit-box setting are given non-default values to see which of them survive
    // each reset.
    gameState = GameState{1, 7, 12345, 99999, 24200, 9, 1};
    ResetForNewGame();
    EXPECT_EQ(gameState.lives, 3);
    EXPECT_EQ(gameState.score, 0u);
    EXPECT_EQ(gameState.level, 1);
    EXPECT_EQ(gameState.nextExtendScore, 5000u);
    EXPECT_EQ(gameState.hiScore, 99999u);
    EXPECT_EQ(gameState.showHitBox, 1);
    // Unlike ResetForNewGame, ResetAll also restores the high score to 5000 and turns the hit box
    // off.
    ResetAll();
    EXPECT_EQ(gameState.hiScore, 5000u);
    EXPECT_EQ(gameState.showHitBox, 0);
}

} // namespace
