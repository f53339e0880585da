// Enemies: the block at a stage's start, how often and how fast they throw,
// sink and drift at each stage, who may throw, the last enemy's boost,
// landing on the player and pulling back after a lost life.
#include "play_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "fake_input_audio.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/random.h"

namespace {

using EnemyRules = PlayRules;

TEST_F(EnemyRules, AStageStartsWithFortyEnemiesInFiveRowsAndAClearField)
{
    // Before setup, the player, a shot, a bullet, the ship, an enemy beyond the 40 in the block
    // and the boost and ship flags are all dirtied. Each expectation below therefore proves that
    // StageSetup resets that field.
    player.dying = 1;
    player.invincible = 1;
    player.x = 3;
    shots[1] = {1, 5, 5, 77, 3};
    bullets[90].active = 1;
    bullets[90].counter = 9;
    bonusShip.active = 1;
    bonusShip.dying = 1;
    bonusShip.facing = -1;
    enemies[100].alive = 1;
    enemies[3].dying = 1;
    lastEnemyBoost = 1;
    shipAppeared = 1;
    gameState.level = 9;

    StageSetup();

    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 8; ++c) {
            // Row r, column c lives in slot 8r + c. For example, row 4, column 7 is slot 39 at x
            // 48·7 + 73 = 409 and y 32·4 + 64 = 192, with anim (4 + 7) % 8 = 3.
            const Enemy& e = enemies[8 * r + c];
            const std::string at = "row " + std::to_string(r) + " column " + std::to_string(c);
            EXPECT_EQ(e.alive, 1) << at;
            EXPECT_EQ(e.dying, 0) << at;
            EXPECT_EQ(e.descending, 0) << at;
            EXPECT_EQ(e.x, 48 * c + 73) << at;
            EXPECT_EQ(e.y, 32 * r + 64) << at;
            EXPECT_EQ(e.vx, 0) << at;
            EXPECT_EQ(e.vy, 0) << at;
            EXPECT_EQ(e.counter, 0) << at;
            EXPECT_EQ(e.textureId, 6) << at;
            EXPECT_EQ(e.anim, (r + c) % 8) << at;
        }
    }
    EXPECT_EQ(CountAliveEnemies(), 40);
    EXPECT_EQ(CountActiveBullets(), 0);
    // Slot 90's counter and shot 1's counter must both read 0, so setup clears counters as well as
    // the active flags.
    EXPECT_EQ(bullets[90].counter, 0);
    EXPECT_EQ(CountActiveShots(), 0);
    EXPECT_EQ(shots[1].counter, 0);
    EXPECT_EQ(bonusShip.active, 0);
    EXPECT_EQ(bonusShip.dying, 0);
    EXPECT_EQ(bonusShip.textureId, 5);
    EXPECT_EQ(bonusShip.facing, 1.0f);
    EXPECT_EQ(lastEnemyBoost, 0);
    EXPECT_EQ(shipAppeared, 0);
    EXPECT_EQ(player.alive, 1);
    EXPECT_EQ(player.dying, 0);
    EXPECT_EQ(player.invincible, 0);
    EXPECT_EQ(player.x, 201);
    EXPECT_EQ(player.y, 368);
    EXPECT_EQ(player.textureId, 1);
}

// What a stage's enemies did over a few thousand frames.
struct StageRecord {
    int mostBullets = 0;
    std::set<float> straightSpeeds;
    int aimedBullets = 0;
    std::set<float> sidewaysSpeeds;
    std::set<float> descentSpeeds;
    // The counter is recorded as the enemy's counter before the update plus one.
    std::vector<int> descentCounters; // the counter at which each descent began
};

// Each frame updates every enemy slot in order and then every bullet slot. Around each enemy
// update, bullets that became active during that call are sorted into two groups. A bullet with vx
// 0 and a vy that is a whole number of half pixels counts as straight; every other bullet counts
// as aimed. The peak number of bullets in flight is kept. A descending flag that turns on records
// the descent's vy and starting counter, and one that turns off records the sideways speed the
// enemy then takes.
StageRecord PlayEnemies(int frames)
{
    StageRecord rec;
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < kEnemySlots; ++i) {
            // The active flags are taken before the call, so only bullets created by this enemy's
            // update are counted.
            bool wasActive[kBulletSlots];
            for (int b = 0; b < kBulletSlots; ++b)
                wasActive[b] = bullets[b].active != 0;
            const Enemy before = enemies[i];
            EnemyUpdate(i);
            const Enemy& e = enemies[i];
            for (int b = 0; b < kBulletSlots; ++b) {
                if (!bullets[b].active || wasActive[b])
                    continue;
                // An aimed bullet may happen to fly straight down, but then not
                // at a whole number of half pixels.
                const float vy = bullets[b].vy;
                if (bullets[b].vx == 0 && vy * 2 == std::floor(vy * 2))
                    rec.straightSpeeds.insert(vy);
                else
                    rec.aimedBullets += 1;
            }
            rec.mostBullets = std::max(rec.mostBullets, CountActiveBullets());
            if (!before.descending && e.descending) {
                rec.descentCounters.push_back(before.counter + 1);
                rec.descentSpeeds.insert(e.vy);
            }
            if (before.descending && !e.descending)
                rec.sidewaysSpeeds.insert(std::abs(e.vx));
        }
        for (int b = 0; b < kBulletSlots; ++b)
            BulletUpdate(b);
    }
    return rec;
}

TEST_F(EnemyRules, EachStageThrowsSinksAndDriftsAtItsOwnPace)
{
    struct Case {
        int level;
        int bulletLimit;
        int descentPeriod;
        std::set<float> straightSpeeds;
        bool aimed;
        std::set<float> sidewaysSpeeds;
    };
    // Every row's bullet limit fits level / 2 + 2 in integer division. For example, stage 10 gives
    // 5 + 2 = 7 and stage 31 gives 15 + 2 = 17. The descent period fits 130 − 10 × level with a
    // floor of 30: stage 3 gives 100, and stage 10 and later give 30. Aimed bullets appear from
    // stage 3. The straight speeds gain 2 and 2.5 by stage 16, and 3 and 3.5 by stage 31.
    const Case cases[] = {
        {1, 2, 120, {1.0f, 1.5f}, false, {1}},
        {2, 3, 110, {1.0f, 1.5f}, false, {1}},
        {3, 3, 100, {1.0f, 1.5f}, true, {1}},
        {5, 4, 80, {1.0f, 1.5f}, true, {1, 2}},
        {10, 7, 30, {1.0f, 1.5f}, true, {1, 2, 3}},
        {12, 8, 30, {1.0f, 1.5f}, true, {1, 2, 3}},
        {16, 10, 30, {1.0f, 1.5f, 2.0f, 2.5f}, true, {1, 2, 3, 4}},
        {31, 17, 30, {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f}, true, {1, 2, 3, 4, 5}},
    };
    for (const Case& k : cases) {
        gameState.level = k.level;
        StageSetup();
        // Seeding with the level makes each stage's 4000 frames repeatable.
        SeedRandom(static_cast<uint32_t>(k.level));
        // Out of the bullets' way and unhurt by landings: only the enemies play.
        player.invincible = 1;
        const StageRecord rec = PlayEnemies(4000);
        const std::string stage = "stage " + std::to_string(k.level);
        EXPECT_EQ(rec.mostBullets, k.bulletLimit) << stage;
        EXPECT_EQ(rec.straightSpeeds, k.straightSpeeds) << stage;
        EXPECT_EQ(rec.aimedBullets > 0, k.aimed) << stage << ": " << rec.aimedBullets << " aimed";
        EXPECT_EQ(rec.sidewaysSpeeds, k.sidewaysSpeeds) << stage;
        EXPECT_EQ(rec.descentSpeeds, std::set<float>{0.4f}) << stage;
        ASSERT_FALSE(rec.descentCounters.empty()) << stage;
        // The earliest descent must start at exactly the period, and every later one at a multiple
        // of it.
        EXPECT_EQ(*std::min_element(rec.descentCounters.begin(), rec.descentCounters.end()), k.descentPeriod) << stage;
        for (int c : rec.descentCounters)
            EXPECT_EQ(c % k.descentPeriod, 0) << stage << ": descent at counter " << c;
    }
}

TEST_F(EnemyRules, TheLastEnemyOfStageOneDriftsAtOneOrTwoAndSinksAt0_9)
{
    // A lone enemy on stage 1 with the last-enemy boost set keeps the stage-1 descent period of
    // 120. It is expected to drift at 1 or 2 instead of 1 and to sink at 0.9 instead of 0.4.
    EmptyField(1);
    PlaceEnemy(0, 200, 100);
    lastEnemyBoost = 1;
    player.invincible = 1;
    const StageRecord rec = PlayEnemies(6000);
    EXPECT_EQ(rec.sidewaysSpeeds, (std::set<float>{1, 2}));
    EXPECT_EQ(rec.descentSpeeds, std::set<float>{0.9f});
    EXPECT_EQ(*std::min_element(rec.descentCounters.begin(), rec.descentCounters.end()), 120);
}

TEST_F(EnemyRules, ADescentSinks40FramesThenTheEnemyDriftsAndBounces)
{
    EmptyField(1);
    PlaceEnemy(0, 200, 100);
    enemies[0].descending = 1;
    enemies[0].vy = 0.4f;
    float y = 100;
    for (int frame = 1; frame <= 39; ++frame) {
        EnemyUpdate(0);
        // The expected y is built by the same repeated float addition of 0.4, so the exact
        // comparison matches the update's rounding.
        y += 0.4f;
        ASSERT_EQ(enemies[0].descending, 1) << frame;
        ASSERT_EQ(enemies[0].y, y) << frame;
    }
    // On the 40th update the descent ends. vy drops to 0 and y keeps its 39th value, while x
    // already moves by the new vx of magnitude 1.
    EnemyUpdate(0);
    EXPECT_EQ(enemies[0].descending, 0);
    EXPECT_EQ(enemies[0].vy, 0);
    EXPECT_EQ(std::abs(enemies[0].vx), 1);
    EXPECT_EQ(enemies[0].y, y);
    EXPECT_EQ(enemies[0].x, 200 + enemies[0].vx);

    struct Case {
        float x, vx;
        float expectedX, expectedVx;
    };
    // The field edges are x -32 and 482. A step that would pass an edge stops on it and reverses
    // vx: -31 at -2 ends at -32 with vx 2, and 481 at 2 ends at 482 with vx -2. An enemy moving
    // away from an edge keeps its vx. An enemy already on the left edge and moving outward is
    // turned around without moving.
    const Case bounces[] = {
        {-31, -2, -32, 2}, {-32, 1, -31, 1}, {481, 2, 482, -2}, {482, -1, 481, -1}, {-32, -1, -32, 1},
    };
    for (const Case& k : bounces) {
        PlaceEnemy(1, k.x, 150);
        enemies[1].vx = k.vx;
        // Counter 5 is well short of the stage-1 descent period of 120, so no descent starts
        // during the bounce check.
        enemies[1].counter = 5;
        EnemyUpdate(1);
        EXPECT_EQ(enemies[1].x, k.expectedX) << "from " << k.x << " at " << k.vx;
        EXPECT_EQ(enemies[1].vx, k.expectedVx) << "from " << k.x << " at " << k.vx;
    }
}

TEST_F(EnemyRules, OnlyAFrontEnemyAboveTheThrowLineThrows)
{
    // Seeds whose first draw lets the enemy throw.
    const uint32_t seed = Lcg::FindSeed(1, [](const std::vector<int>& d) { return d[0] % 40 == 0; });
    struct Case {
        const char* what;
        float y;
        float belowDx, belowDy; // another enemy relative to the thrower
        int belowState;         // 0 none, 1 alive, 2 dying
        bool throws;
    };
    // The throw line lies between 299.5, which throws, and 300, which does not. An alive enemy 32
    // below in the same column blocks the throw, and so does one 47.5 aside and 1 below. One 48
    // aside, level with the thrower, above it, or dying does not block.
    const Case cases[] = {
        {"alone", 100, 0, 0, 0, true},
        {"alone at 299.5", 299.5f, 0, 0, 0, true},
        {"alone at 300", 300, 0, 0, 0, false},
        {"alone at 350", 350, 0, 0, 0, false},
        {"alive one below", 100, 0, 32, 1, false},
        {"dying one below", 100, 0, 32, 2, true},
        {"alive one below 47.5 aside", 100, 47.5f, 1, 1, false},
        {"alive one below 48 aside", 100, -48, 32, 1, true},
        {"alive one level with it", 100, 10, 0, 1, true},
        {"alive one above", 100, 0, -32, 1, true},
    };
    for (const Case& k : cases) {
        EmptyField(1);
        PlaceEnemy(4, 200, k.y);
        if (k.belowState != 0) {
            PlaceEnemy(9, 200 + k.belowDx, k.y + k.belowDy);
            enemies[9].dying = k.belowState == 2;
        }
        // When the other enemy is alive, the front check must agree with whether the enemy throws;
        // otherwise it must report a front enemy. The "alone at 300" case is still front yet does
        // not throw, so the throw line is a separate test.
        EXPECT_EQ(IsFrontEnemy(enemies[4].x, enemies[4].y, 4), k.belowState != 1 || k.throws) << k.what;
        SeedRandom(seed);
        EnemyUpdate(4);
        ASSERT_EQ(CountActiveBullets(), k.throws ? 1 : 0) << k.what;
        if (k.throws) {
            // The bullet starts 4 to the right of the thrower at the thrower's own y.
            EXPECT_EQ(bullets[0].x, 204) << k.what;
            EXPECT_EQ(bullets[0].y, k.y) << k.what;
        }
    }
}

TEST_F(EnemyRules, ThrowsStopAtTheStagesBulletLimitAndDyingEnemiesNeverThrow)
{
    const uint32_t seed = Lcg::FindSeed(1, [](const std::vector<int>& d) { return d[0] % 40 == 0; });
    struct Case {
        int level;
        int bulletsFlying;
        bool dying;
        bool throws;
    };
    // Every row fits the level / 2 + 2 limit. Stage 196 allows a throw with 99 flying but not with
    // 100. Stage 250, where that formula would give 127, also refuses with 100 flying. A dying
    // enemy does not throw even on an empty field.
    const Case cases[] = {
        {1, 1, false, true},   {1, 2, false, false}, {4, 3, false, true},  {4, 4, false, false},
        {196, 99, false, true}, {196, 100, false, false}, {250, 100, false, false}, {1, 0, true, false},
    };
    for (const Case& k : cases) {
        EmptyField(k.level);
        PlaceEnemy(0, 200, 100);
        enemies[0].dying = k.dying;
        for (int b = 0; b < k.bulletsFlying; ++b)
            bullets[127 - b].active = 1;
        SeedRandom(seed);
        EnemyUpdate(0);
        EXPECT_EQ(CountActiveBullets(), k.bulletsFlying + (k.throws ? 1 : 0))
            << "stage " << k.level << " with " << k.bulletsFlying << (k.dying ? " dying" : "");
    }
}

TEST_F(EnemyRules, EnemyFireAimsAroundThePlayerOrDropsStraight)
{
    EmptyField(1);
    // The bullet starts 90 left of and 120 above the player's reference point
    // (player x + 32, player y): 150 away.
    player.x = 201;
    // The bullet starts at x 139 + 4 = 143 and y 248. The player's reference point is (233, 368),
    // so dx is 90 and dy is 120, a distance of 150.
    PlaceEnemy(6, 233 - 90 - 4, 368 - 120);
    struct Case {
        int aimed;
        int spread; // the draw modulo 128
        float speed;
        float vx, vy;
    };
    // The horizontal target is shifted by the draw modulo 128 minus 64: spread 4 gives 90 − 60 =
    // 30, and spread 127 gives 90 + 63 = 153. The divisor stays the unshifted distance of 150. So
    // with spread 4 and speed 1.5, vy is still 120 / 150 × 1.5 = 1.2.
    const Case cases[] = {
        {0, 0, 1.5f, 0, 1.5f},
        {1, 64, 1.0f, 90.0f / 150.0f * 1.0f, 120.0f / 150.0f * 1.0f},
        {1, 64, 2.5f, 90.0f / 150.0f * 2.5f, 120.0f / 150.0f * 2.5f},
        {1, 4, 1.5f, 30.0f / 150.0f * 1.5f, 120.0f / 150.0f * 1.5f},
        {1, 127, 1.0f, 153.0f / 150.0f * 1.0f, 120.0f / 150.0f * 1.0f},
        // Divided by the distance first, then scaled: 33 / 150 * 1.5 rounds to
        // 0.32999998 in floats, where 33 * 1.5 / 150 would give 0.33000001.
        {1, 7, 1.5f, 0.329999983f, 120.0f / 150.0f * 1.5f},
    };
    for (const Case& k : cases) {
        for (Bullet& b : bullets)
            b = Bullet{};
        const uint32_t seed =
            Lcg::FindSeed(1, [&](const std::vector<int>& d) { return d[0] % 128 == k.spread; });
        SeedRandom(seed);
        EnemyFire(6, k.speed, k.aimed);
        EXPECT_EQ(bullets[0].active, 1);
        EXPECT_EQ(bullets[0].x, 143);
        EXPECT_EQ(bullets[0].y, 248);
        EXPECT_EQ(bullets[0].vx, k.vx) << "aimed " << k.aimed << " spread " << k.spread;
        EXPECT_EQ(bullets[0].vy, k.vy) << "aimed " << k.aimed << " spread " << k.spread;
        // An aimed throw uses one random draw; a straight drop uses none.
        EXPECT_EQ(randomState, Lcg::StateAfter(seed, k.aimed)) << "aimed " << k.aimed;
    }
}

TEST_F(EnemyRules, EnemyFireAtThePlayersReferencePointStaysFinite)
{
    EmptyField(1);
    // Placing the enemy at player.x + 28 puts the bullet's start (x + 4) on the player's reference
    // point, so dx and dy are both 0.
    PlaceEnemy(0, player.x + 28, player.y);
    SeedRandom(Lcg::FindSeed(1, [](const std::vector<int>& d) { return d[0] % 128 == 100; }));
    EnemyFire(0, 1.0f, 1);
    // Distance 0 counts as 1: the bullet flies 36 pixels a frame to the right.
    EXPECT_EQ(bullets[0].vx, 36);
    EXPECT_EQ(bullets[0].vy, 0);
}

TEST_F(EnemyRules, EnemyFireWithEveryBulletFlyingDoesNothing)
{
    EmptyField(1);
    PlaceEnemy(0, 100, 100);
    for (Bullet& b : bullets) {
        b.active = 1;
        b.x = 7;
    }
    SeedRandom(5);
    EnemyFire(0, 1.0f, 1);
    for (const Bullet& b : bullets)
        EXPECT_EQ(b.x, 7);
    // With no free slot, no bullet changes and the random state is not advanced, so no draw is
    // taken.
    EXPECT_EQ(randomState, 5u);
}

TEST_F(EnemyRules, AnEnemyBelowTheLandingLineTakesTheUnprotectedPlayer)
{
    struct Case {
        const char* what;
        float y;
        int invincible, dying, alive;
        bool kills;
    };
    // The enemy moves before the landing check. Starting from 387.5 it reaches 388 and does not
    // land. Starting from 388 it reaches 388.5 and lands. An invincible, dying or gone player is
    // never taken, but the enemy still moves.
    const Case cases[] = {
        {"to 388", 387.5f, 0, 0, 1, false},
        {"to 388.5", 388, 0, 0, 1, true},
        {"far below", 470, 0, 0, 1, true},
        {"invincible", 388, 1, 0, 1, false},
        {"dying", 388, 0, 1, 1, false},
        {"gone", 388, 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        EmptyField(1);
        fake::SoundsStarted().clear();
        PlaceEnemy(2, 200, k.y);
        enemies[2].descending = 1;
        enemies[2].vy = 0.5f;
        player.invincible = k.invincible;
        player.dying = k.dying;
        player.alive = k.alive;
        player.counter = 9;
        EnemyUpdate(2);
        EXPECT_EQ(enemies[2].y, k.y + 0.5f) << k.what;
        EXPECT_EQ(player.counter, k.kills ? 0 : 9) << k.what;
        EXPECT_EQ(player.dying, k.kills ? 1 : k.dying) << k.what;
        EXPECT_EQ(Sounds(), k.kills ? std::vector<std::string>{"down.wav"} : std::vector<std::string>{}) << k.what;
    }
}

TEST_F(EnemyRules, ADyingEnemyStaysStillAndIsGoneAfter32Frames)
{
    EmptyField(1);
    PlaceEnemy(3, 150, 120);
    enemies[3].vx = 2;
    // Counter 119 is one short of the stage-1 descent period. Even so, the dying enemy neither
    // sinks nor drifts despite vx 2, and it throws nothing.
    enemies[3].counter = 119;
    EnemyKill(3);
    for (int frame = 1; frame <= 31; ++frame) {
        EnemyUpdate(3);
        ASSERT_EQ(enemies[3].alive, 1) << frame;
        ASSERT_EQ(enemies[3].rowOffset, 2) << frame;
    }
    EXPECT_EQ(enemies[3].x, 150);
    // For all 31 frames the dying enemy stays in the alive count. The 32nd update removes it.
    EXPECT_EQ(CountAliveEnemies(), 1);
    EnemyUpdate(3);
    EXPECT_EQ(enemies[3].alive, 0);
    EXPECT_EQ(CountAliveEnemies(), 0);
    EXPECT_EQ(CountActiveBullets(), 0);
}

TEST_F(EnemyRules, AfterALostLifeLowEnemiesArePulledBackToTheThrowLine)
{
    struct Case {
        int alive;
        float y;
        int calls;
        float expected;
    };
    // Each call lifts an enemy that is below 300 by 1 and leaves one at or above 300 alone. From
    // 350 it stops at 300 after 50 of 90 calls. From 420 it reaches only 330 in 90 calls. From
    // 300.5 a single call ends at 299.5. A dead enemy is not moved.
    const Case cases[] = {
        {1, 350, 90, 300}, {1, 420, 90, 330}, {1, 300, 1, 300}, {1, 300.5f, 1, 299.5f}, {0, 350, 1, 350},
    };
    for (const Case& k : cases) {
        EmptyField(1);
        PlaceEnemy(17, 10, k.y);
        enemies[17].alive = k.alive;
        for (int n = 0; n < k.calls; ++n)
            EnemyRetreat(17);
        EXPECT_EQ(enemies[17].y, k.expected) << "from " << k.y;
    }
}

} // namespace
