// Shots: their flight, everything one shot takes in a frame, the points those
// hits are worth, the text and effects they show and the burst at the top.
#include "play_fixture.h"

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"

namespace {

// Every test starts on an empty stage 1 field.
class ShotRules : public PlayRules {
protected:
    void SetUp() override
    {
        PlayRules::SetUp();
        EmptyField();
    }
    // A shot that will be at (x, y) after its next step.
    static void PlaceShot(float x, float y)
    {
        // Only slot 0 is used. The 4 added to y undoes the 4-pixel climb ShotUpdate makes before
        // it checks for hits.
        shots[0] = Shot{};
        shots[0].active = 1;
        shots[0].x = x;
        shots[0].y = y + 4;
    }
    static void PlaceShip(float x)
    {
        // The ship moves right at 1.5 and keeps the default y of BonusShip{}.
        bonusShip = BonusShip{};
        bonusShip.active = 1;
        bonusShip.textureId = 5;
        bonusShip.x = x;
        bonusShip.vx = 1.5f;
    }
};

// Shot at (130, 40). Enemy 0 is 30 away and enemy 5 is 40 across and 10 down, both within reach.
// Enemy 9 at exactly 48 is not, and enemy 12 is skipped because it is dying. The ship, 30 left of
// the shot, is taken too. The score is 1000 for the ship plus 50 for two enemies.
TEST_F(ShotRules, OneShotTakesTheShipAndTwoEnemiesForAThousandAndFifty)
{
    PlaceShot(130, 40);
    PlaceShip(100);
    PlaceEnemy(0, 100, 40);   // 30 left of the shot
    PlaceEnemy(5, 170, 50);   // 40 right, 10 lower
    PlaceEnemy(9, 178, 40);   // 48 right: out of reach
    PlaceEnemy(12, 130, 40);  // in reach, but already dying
    enemies[12].dying = 1;
    ShotUpdate(0);

    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(bonusShip.dying, 1);
    EXPECT_EQ(bonusShip.vx, 0);
    EXPECT_EQ(enemies[0].dying, 1);
    EXPECT_EQ(enemies[5].dying, 1);
    EXPECT_EQ(enemies[9].dying, 0);
    EXPECT_EQ(enemies[12].counter, 0) << "a dying enemy is not hit again";
    EXPECT_EQ(gameState.score, 1050u);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"hit.wav"});
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "1050");
    // The text "1050" has 4 characters, so it is shifted 24 left of the shot and then 32 right.
    EXPECT_EQ(Texts()[0].x, 130 - 24 + 32);
    EXPECT_EQ(Texts()[0].y, 40);
    EXPECT_EQ(Texts()[0].font, 2);
    const std::vector<Burst> bursts = Bursts();
    ASSERT_EQ(bursts.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const Burst& p = bursts[k];
        EXPECT_EQ(p.shape, k == 0 ? 6 : 7);
        // Both bursts sit at the shot's position plus 32 on each axis: (162, 72).
        EXPECT_EQ(p.x, 162);
        EXPECT_EQ(p.y, 72);
        EXPECT_EQ(p.z, 0);
        EXPECT_EQ(p.sortKey, 0);
    }
}

// The table matches 10 × (kills² + 1): 20, 50, 100, 170, and 500 for 7. The ship adds a flat 1000
// and is not counted as a kill, so the ship alone gives 1000 and the ship with one enemy gives
// 1020.
TEST_F(ShotRules, PointsGrowWithTheSquareOfTheEnemiesOneShotTakes)
{
    struct Case {
        int kills;
        bool ship;
        uint32_t points;
        const char* text;
    };
    const Case cases[] = {
        {1, false, 20, "20"},     {2, false, 50, "50"},     {3, false, 100, "100"},
        {4, false, 170, "170"},   {0, true, 1000, "1000"},  {1, true, 1020, "1020"},
        {7, false, 500, "500"},
    };
    for (const Case& k : cases) {
        EmptyField();
        ResetAll();
        FloatingTextClearAll();
        PlaceShot(200.5f, 100);
        if (k.ship) {
            PlaceShip(150);
            // With a ship, the shot is placed at y 50, inside the ship's vertical reach. The ship
            // sits 50.5 to its left, inside the horizontal reach.
            PlaceShot(200.5f, 50);
        }
        for (int n = 0; n < k.kills; ++n)
            PlaceEnemy(3 * n + 1, 180.5f + 6 * n, shots[0].y - 4);
        ShotUpdate(0);
        EXPECT_EQ(gameState.score, k.points) << k.kills << " enemies, ship " << k.ship;
        ASSERT_EQ(Texts().size(), 1u) << k.kills << " enemies, ship " << k.ship;
        EXPECT_EQ(Texts()[0].text, k.text);
        // Centred on the shot's cell at 6 pixels per half character.
        EXPECT_EQ(Texts()[0].x, 200.5f - 6 * std::string(k.text).size() + 32) << k.text;
    }
}

TEST_F(ShotRules, TheReachOfAShotIsStrict)
{
    enum Target { EnemyTarget, BulletTarget, ShipTarget };
    struct Case {
        Target target;
        float dx, dy; // target minus shot (for the ship: shot minus ship)
        bool hit;
    };
    // Every limit is strict. An enemy is hit within |dx| < 48 and |dy| < 32, a bullet within |dx|
    // < 32 and |dy| < 32. The ship is hit when the shot is more than 0 and less than 64 right of
    // it, with the shot's y between 0 and 64, both ends excluded.
    const Case cases[] = {
        {EnemyTarget, 47.5f, 0, true},    {EnemyTarget, 48, 0, false},   {EnemyTarget, -47.5f, 0, true},
        {EnemyTarget, -48, 0, false},     {EnemyTarget, 0, 31.5f, true}, {EnemyTarget, 0, 32, false},
        {EnemyTarget, 0, -31.5f, true},   {EnemyTarget, 0, -32, false},  {BulletTarget, 31.5f, 0, true},
        {BulletTarget, 32, 0, false},     {BulletTarget, -32, 0, false}, {BulletTarget, 0, 31.5f, true},
        {BulletTarget, 0, -32, false},    {ShipTarget, 0.5f, 40, true},  {ShipTarget, 0, 40, false},
        {ShipTarget, 63.5f, 40, true},    {ShipTarget, 64, 40, false},   {ShipTarget, 10, 0, false},
        {ShipTarget, 10, 0.5f, true},     {ShipTarget, 10, 63.5f, true}, {ShipTarget, 10, 64, false},
    };
    for (const Case& k : cases) {
        EmptyField();
        const float sx = 200, sy = 100;
        if (k.target == ShipTarget) {
            PlaceShip(sx - k.dx);
            PlaceShot(sx, k.dy);
        } else {
            PlaceShot(sx, sy);
        }
        if (k.target == EnemyTarget)
            PlaceEnemy(0, sx + k.dx, sy + k.dy);
        if (k.target == BulletTarget) {
            bullets[7].active = 1;
            bullets[7].x = sx + k.dx;
            bullets[7].y = sy + k.dy;
        }
        ShotUpdate(0);
        const std::string label = std::to_string(k.target) + " at " + std::to_string(k.dx) + ", " + std::to_string(k.dy);
        // Near the ship the shot is also at the top of the field and bursts there.
        if (k.target != ShipTarget) {
            EXPECT_EQ(shots[0].active, k.hit ? 0 : 1) << label;
        }
        // Only one target is present, so the sum reads that target alone: a hit bullet goes from 1
        // to 0, while a hit enemy or ship goes from 0 to 1.
        EXPECT_EQ(enemies[0].dying + bullets[7].active + bonusShip.dying,
                  k.target == BulletTarget ? (k.hit ? 0 : 1) : (k.hit ? 1 : 0))
            << label;
    }
}

TEST_F(ShotRules, AShotThroughABulletDestroysBothWithoutPoints)
{
    // Both bullets lie within 32 of the shot on each axis: one at (+10, -10), the other at (-10,
    // +20). Both go with a single sound and a hit-flash-then-debris pair of bursts.
    PlaceShot(200, 200);
    bullets[3].active = 1;
    bullets[3].x = 210;
    bullets[3].y = 190;
    bullets[4].active = 1;
    bullets[4].x = 190;
    bullets[4].y = 220;
    ShotUpdate(0);
    EXPECT_EQ(shots[0].active, 0);
    EXPECT_EQ(bullets[3].active, 0);
    EXPECT_EQ(bullets[4].active, 0);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"hit.wav"});
    ASSERT_EQ(Bursts().size(), 2u);
    EXPECT_EQ(Bursts()[0].shape, 6);
    EXPECT_EQ(Bursts()[1].shape, 7);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(gameState.score, 0u);
}

TEST_F(ShotRules, ShipsAndEnemiesAlreadyDyingLetTheShotThrough)
{
    PlaceShot(200, 40);
    PlaceShip(180);
    // ShipHit and EnemyKill make both targets dying before the shot arrives, so it passes through
    // both without any effect.
    ShipHit();
    PlaceEnemy(2, 200, 40);
    EnemyKill(2);
    ShotUpdate(0);
    EXPECT_EQ(shots[0].active, 1);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(Bursts().empty());
    EXPECT_EQ(gameState.score, 0u);
}

TEST_F(ShotRules, AShotFliesFourUpAndBurstsAtTheTopOfTheField)
{
    struct Case {
        float y;
        bool stays;
    };
    // After the 4-pixel climb, a shot stays only if its y is at least 32: 36 becomes 32 and stays,
    // while 35.5 becomes 31.5 and bursts at (x + 32, y + 32).
    const Case cases[] = {{100, true}, {36, true}, {35.5f, false}, {20, false}};
    for (const Case& k : cases) {
        ParticleClearAll();
        shots[1] = Shot{};
        shots[1].active = 1;
        shots[1].x = 300;
        shots[1].y = k.y;
        ShotUpdate(1);
        EXPECT_EQ(shots[1].y, k.y - 4) << k.y;
        EXPECT_EQ(shots[1].active, k.stays ? 1 : 0) << k.y;
        if (k.stays) {
            EXPECT_TRUE(Bursts().empty()) << k.y;
        } else {
            ASSERT_EQ(Bursts().size(), 1u) << k.y;
            EXPECT_EQ(Bursts()[0].shape, 6);
            EXPECT_EQ(Bursts()[0].x, 332);
            EXPECT_EQ(Bursts()[0].y, k.y - 4 + 32);
        }
    }
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(gameState.score, 0u);
}

TEST_F(ShotRules, AHitAtTheTopAlsoBursts)
{
    // The ship flies at the top: a shot that takes it above y 32 shows the hit
    // and the burst at the top in the same frame.
    PlaceShip(150);
    PlaceShot(200, 20);
    ShotUpdate(0);
    EXPECT_EQ(bonusShip.dying, 1);
    // The burst order is the hit's flash and debris first, then the second flash for reaching the
    // top.
    ASSERT_EQ(Bursts().size(), 3u);
    EXPECT_EQ(Bursts()[0].shape, 6);
    EXPECT_EQ(Bursts()[1].shape, 7);
    EXPECT_EQ(Bursts()[2].shape, 6);
    EXPECT_EQ(gameState.score, 1000u);
}

TEST_F(ShotRules, AHitThatReachesTheThresholdGivesALifeAfterTheHitSound)
{
    // 4980 + 20 for one enemy reaches exactly 5000. That is enough for the extra life, which moves
    // the next threshold to 11000 and lifts hiScore with the score.
    gameState.score = 4980;
    PlaceShot(200, 200);
    PlaceEnemy(0, 200, 200);
    ShotUpdate(0);
    EXPECT_EQ(gameState.score, 5000u);
    EXPECT_EQ(gameState.lives, 4);
    EXPECT_EQ(gameState.nextExtendScore, 11000u);
    EXPECT_EQ(gameState.hiScore, 5000u);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"hit.wav", "1up.wav"}));
}

TEST_F(ShotRules, InactiveSlotsDoNothing)
{
    // Slot 2 is inactive. Were it active, its 4-pixel climb would bring it to the enemy at (0,
    // 16). Instead nothing moves, no counter runs and nothing is hit.
    shots[2].y = 20;
    PlaceEnemy(0, 0, 16);
    ShotUpdate(2);
    EXPECT_EQ(shots[2].y, 20);
    EXPECT_EQ(shots[2].counter, 0);
    EXPECT_EQ(enemies[0].dying, 0);
    EXPECT_TRUE(Bursts().empty());
}

} // namespace
