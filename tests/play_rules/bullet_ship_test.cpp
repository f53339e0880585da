// Enemy bullets against the player's small hit area and the field's edges;
// the bonus ship's entry side, its crossing and its end after a hit.
#include "play_fixture.h"

#include <cstring>

#include "fake_input_audio.h"
#include "effects/floating_text.h"
#include "effects/particles.h"
#include "play/enemies.h"
#include "play/player.h"
#include "play/random.h"

namespace {

class BulletRules : public PlayRules {
protected:
    // A bullet standing still at (x, y).
    static void PlaceBullet(int i, float x, float y)
    {
        // Resetting the slot to a default Bullet first leaves its velocity at zero, so the bullet
        // is tested exactly where it was placed and nothing from an earlier case carries over.
        bullets[i] = Bullet{};
        bullets[i].active = 1;
        bullets[i].x = x;
        bullets[i].y = y;
    }
};

TEST_F(BulletRules, OnlyTheSmallAreaAroundThePlayersMiddleIsHit)
{
    struct Case {
        float dx, dy; // bullet minus player
        bool hits;
    };
    const Case cases[] = {
        {18, 30, false}, {19, 30, true},    {18.5f, 30, true}, {44.5f, 30, true}, {45, 30, false},
        {30, 22, false}, {30, 22.5f, true}, {30, 41.5f, true}, {30, 42, false},  {-30, 30, false},
    };
    for (const Case& k : cases) {
        // Each case clears the field, the recorded sounds and the particles, so Sounds() and
        // Bursts() hold only what this one bullet caused.
        EmptyField();
        fake::SoundsStarted().clear();
        ParticleClearAll();
        // Counter 7 makes the effect visible: a hit must reset it to 0, and a miss must leave it
        // at 7.
        player.counter = 7;
        const float bx = player.x + k.dx, by = player.y + k.dy;
        PlaceBullet(11, bx, by);
        BulletUpdate(11);
        const std::string at = std::to_string(k.dx) + ", " + std::to_string(k.dy);
        EXPECT_EQ(player.dying, k.hits ? 1 : 0) << at;
        EXPECT_EQ(player.counter, k.hits ? 0 : 7) << at;
        EXPECT_EQ(bullets[11].active, k.hits ? 0 : 1) << at;
        // rowOffset is expected to be 2 whether the bullet hit or missed.
        EXPECT_EQ(bullets[11].rowOffset, 2) << at;
        if (k.hits) {
            EXPECT_EQ(Sounds(), std::vector<std::string>{"phit.wav"}) << at;
            ASSERT_EQ(Bursts().size(), 1u) << at;
            EXPECT_EQ(Bursts()[0].shape, 8) << at;
            // The burst is expected at the bullet's position plus 32 on each axis, with z and
            // sortKey both 0.
            EXPECT_EQ(Bursts()[0].x, bx + 32) << at;
            EXPECT_EQ(Bursts()[0].y, by + 32) << at;
            EXPECT_EQ(Bursts()[0].z, 0) << at;
            EXPECT_EQ(Bursts()[0].sortKey, 0) << at;
        } else {
            EXPECT_TRUE(Sounds().empty()) << at;
            EXPECT_TRUE(Bursts().empty()) << at;
        }
    }
}

TEST_F(BulletRules, ABulletMovesBeforeItIsTested)
{
    // Starts 1 left of the hit area and moves into it.
    PlaceBullet(0, player.x + 18, player.y + 30);
    bullets[0].vx = 1;
    bullets[0].vy = 0.5f;
    BulletUpdate(0);
    EXPECT_EQ(player.dying, 1);
    EXPECT_EQ(Bursts().at(0).x, player.x + 19 + 32);
    EXPECT_EQ(Bursts().at(0).y, player.y + 30.5f + 32);
}

TEST_F(BulletRules, ProtectedOrLostPlayersAreNotHit)
{
    struct Case {
        const char* what;
        int invincible, dying, alive;
    };
    const Case cases[] = {{"invincible", 1, 0, 1}, {"dying", 0, 1, 1}, {"gone", 0, 0, 0}};
    for (const Case& k : cases) {
        EmptyField();
        player.invincible = k.invincible;
        player.dying = k.dying;
        player.alive = k.alive;
        player.counter = 5;
        // The bullet sits at (30, 30) from the player, inside the hit area, so only the protection
        // can keep it from hitting.
        PlaceBullet(0, player.x + 30, player.y + 30);
        BulletUpdate(0);
        EXPECT_EQ(bullets[0].active, 1) << k.what;
        EXPECT_EQ(player.counter, 5) << k.what;
    }
    // Sounds and bursts are checked once after all three cases, since none of them may produce
    // any.
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(Bursts().empty());
}

TEST_F(BulletRules, BulletsLeavingTheFieldAreRemoved)
{
    struct Case {
        float x, y;
        bool stays;
    };
    // Bullets are kept from -64 to 530 on x and from -64 to 480 on y, bounds included. Half a
    // pixel beyond either bound removes the bullet.
    const Case cases[] = {
        {-64, 100, true}, {-64.5f, 100, false}, {530, 100, true}, {530.5f, 100, false},
        {100, -64, true}, {100, -64.5f, false}, {100, 480, true}, {100, 480.5f, false},
    };
    for (const Case& k : cases) {
        EmptyField();
        // The player is marked gone so the hit test cannot deactivate the bullet and blur the edge
        // check.
        player.alive = 0;
        PlaceBullet(3, k.x, k.y);
        BulletUpdate(3);
        EXPECT_EQ(bullets[3].active, k.stays ? 1 : 0) << k.x << ", " << k.y;
    }
}

using ShipRules = PlayRules;

TEST_F(ShipRules, TheShipEntersFromTheSideTheGeneratorPicks)
{
    struct Case {
        int draw; // the draw modulo 2
        float x, vx, facing;
    };
    // An odd draw starts the ship at x -64 moving right at 1.5 with facing -1. An even draw starts
    // it at 640 moving left with facing 1.
    const Case cases[] = {{1, -64, 1.5f, -1.0f}, {0, 640, -1.5f, 1.0f}};
    for (const Case& k : cases) {
        StageSetup();
        // dying and counter are preset so the test shows that the spawn clears them.
        bonusShip.dying = 1;
        bonusShip.counter = 20;
        // FindSeed looks for a seed whose first draw has the wanted parity. StateAfter(seed, 1)
        // then confirms that ShipSpawn used exactly one draw.
        const uint32_t seed = Lcg::FindSeed(1, [&](const std::vector<int>& d) { return d[0] % 2 == k.draw; });
        SeedRandom(seed);
        ShipSpawn();
        EXPECT_EQ(randomState, Lcg::StateAfter(seed, 1));
        EXPECT_EQ(shipAppeared, 1);
        EXPECT_EQ(bonusShip.active, 1);
        EXPECT_EQ(bonusShip.dying, 0);
        EXPECT_EQ(bonusShip.counter, 0);
        EXPECT_EQ(bonusShip.textureId, 5);
        EXPECT_EQ(bonusShip.y, 0);
        EXPECT_EQ(bonusShip.x, k.x) << "draw " << k.draw;
        EXPECT_EQ(bonusShip.vx, k.vx) << "draw " << k.draw;
        EXPECT_EQ(bonusShip.facing, k.facing) << "draw " << k.draw;
    }
}

TEST_F(ShipRules, TheShipCrossesTheWholeScreenAndLeaves)
{
    for (float vx : {1.5f, -1.5f}) {
        bonusShip = BonusShip{};
        bonusShip.active = 1;
        bonusShip.x = vx > 0 ? -64 : 640;
        bonusShip.vx = vx;
        // 704 pixels at 1.5: still on the field after 469 frames, gone at 470.
        for (int frame = 1; frame <= 469; ++frame) {
            ShipUpdate();
            ASSERT_EQ(bonusShip.active, 1) << "vx " << vx << " frame " << frame;
        }
        // 469 steps of 1.5 cover 703.5 pixels. From -64 that gives 639.5, and from 640 moving left
        // it gives -63.5. The 470th step reaches the 704-pixel mark and deactivates the ship.
        EXPECT_EQ(bonusShip.x, vx > 0 ? 639.5f : -63.5f);
        ShipUpdate();
        EXPECT_EQ(bonusShip.active, 0) << "vx " << vx;
        // Once the ship is inactive, a further update must not move it.
        const BonusShip gone = bonusShip;
        ShipUpdate();
        EXPECT_EQ(bonusShip.x, gone.x);
    }
}

TEST_F(ShipRules, AHitShipStopsAndIsGone32FramesLater)
{
    bonusShip.active = 1;
    bonusShip.x = 300;
    bonusShip.vx = -1.5f;
    // counter starts at 13 and anim at 3, yet the ship still lasts exactly 32 updates after the
    // hit. So ShipHit restarts the count, and it is also expected to zero anim and vx.
    bonusShip.counter = 13;
    bonusShip.anim = 3;
    ShipHit();
    EXPECT_EQ(bonusShip.vx, 0);
    EXPECT_EQ(bonusShip.anim, 0);
    for (int frame = 1; frame <= 31; ++frame) {
        ShipUpdate();
        ASSERT_EQ(bonusShip.active, 1) << frame;
        ASSERT_EQ(bonusShip.rowOffset, 2) << frame;
    }
    EXPECT_EQ(bonusShip.x, 300);
    ShipUpdate();
    EXPECT_EQ(bonusShip.active, 0);
}

} // namespace

namespace {

using SlotRules = PlayRules;

TEST_F(SlotRules, IndicesOutsideTheTablesChangeNothing)
{
    struct Snapshot {
        Player player;
        Shot shots[kShotSlots];
        Enemy enemies[kEnemySlots];
        Bullet bullets[kBulletSlots];
        BonusShip ship;
        uint32_t random;
    };
    auto take = [] {
        Snapshot s;
        std::memcpy(&s.player, &player, sizeof player);
        std::memcpy(s.shots, shots, sizeof shots);
        std::memcpy(s.enemies, enemies, sizeof enemies);
        std::memcpy(s.bullets, bullets, sizeof bullets);
        std::memcpy(&s.ship, &bonusShip, sizeof bonusShip);
        // Every player, shot, enemy, bullet and ship slot is copied byte for byte, together with
        // the random state. The memcmp then catches any change anywhere in them.
        s.random = randomState;
        return s;
    };
    // All bullets are made active and all enemies alive so that a call which reached a real slot
    // would find live entries to alter.
    for (Bullet& b : bullets)
        b.active = 1;
    for (Enemy& e : enemies)
        e.alive = 1;
    const Snapshot before = take();
    // Index -1 and one past the enemy table are passed to every per-slot update, kill, retreat,
    // fire and bullet routine. ShotUpdate gets -1 and one past the shot table.
    for (int i : {-1, kEnemySlots}) {
        EnemyUpdate(i);
        EnemyKill(i);
        EnemyRetreat(i);
        EnemyFire(i, 1.0f, 1);
        BulletUpdate(i);
    }
    ShotUpdate(-1);
    ShotUpdate(kShotSlots);
    const Snapshot after = take();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

} // namespace
