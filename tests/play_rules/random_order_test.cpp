// Replays depend on the generator's sequence: every situation of one enemy's
// frame makes exactly the draws listed here, in this order, and uses each
// value where the list says.
#include "play_fixture.h"

#include <cmath>

#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/random.h"

namespace {

using RandomOrder = PlayRules;

// One setup of enemy 0 before a single EnemyUpdate, together with the exact number of draws that
// frame must make. want picks a seed whose values steer into the situation, and check tests what
// came of them.
struct Situation {
    const char* what;
    int level;
    int lastEnemyBoost;
    int counter; // before the frame
    int descending;
    int dying;
    bool blocked;   // an alive enemy right below
    int bulletsFlying;
    int draws;      // how many values the frame takes
    // The values the seed must give (looked ahead a little further).
    std::function<bool(const std::vector<int>&)> want;
    // What must have come of those values.
    std::function<void(const std::vector<int>&)> check;
};

const float kEnemyX = 200, kEnemyY = 100;

// The bullet's speed when it fell straight.
void ExpectStraightBullet(float speed)
{
    // The bullet is read from slot 0, so the new bullet must be the only active one and must sit
    // there.
    ASSERT_EQ(CountActiveBullets(), 1);
    EXPECT_EQ(bullets[0].vx, 0);
    EXPECT_EQ(bullets[0].vy, speed);
}

// An aimed bullet: the target's spread value alone decides vx / vy.
void ExpectAimedBullet(int spreadDraw)
{
    ASSERT_EQ(CountActiveBullets(), 1);
    // The spread shifts the aim point by d % 128 - 64, so from -64 to 63 around player.x + 32. The
    // slopes are compared with FLOAT_EQ because of rounding in the division.
    const float targetX = player.x + 32 + spreadDraw % 128 - 64;
    EXPECT_FLOAT_EQ(bullets[0].vx / bullets[0].vy, (targetX - bullets[0].x) / (player.y - bullets[0].y));
}

// The base speed is 1 or 1.5, from the parity of d[at], and each of the next extra values adds 1
// when odd. For example, d[at] = 7 and d[at + 1] = 3 give 2.5.
float Speed(const std::vector<int>& d, int at, int extra)
{
    float s = 1.0f + (d[at] % 2) * 0.5f;
    for (int k = 1; k <= extra; ++k)
        s += d[at + k] % 2;
    return s;
}

TEST_F(RandomOrder, EachSituationOfAnEnemysFrameDrawsItsOwnValuesInOrder)
{
    // A throw happens when the first value is a multiple of 40.
    auto throwDraw = [](const std::vector<int>& d) { return d[0] % 40 == 0; };
    auto noThrow = [](const std::vector<int>& d) { return d[0] % 40 != 0; };
    // Order read from the draws: throw test, then on stage 3 and up an aim parity, then speed plus
    // any extra speed values, then the spread if aimed, then the descent test or, at a descent's
    // end, the direction and the sideways size. For example, stage 31 uses all 8 values: throw,
    // aim, speed d[2] to d[4], spread d[5], direction d[6] and size 1 + d[7] % 5.
    const Situation situations[] = {
        {"a quiet frame", 1, 0, 5, 0, 0, false, 0, 1, noThrow,
         [](const std::vector<int>&) { EXPECT_EQ(CountActiveBullets(), 0); }},
        {"a throw on stage 1: speed", 1, 0, 5, 0, 0, false, 0, 2, throwDraw,
         [](const std::vector<int>& d) { ExpectStraightBullet(Speed(d, 1, 0)); }},
        {"a throw kept back by the enemy below", 1, 0, 5, 0, 0, true, 0, 1, throwDraw,
         [](const std::vector<int>&) { EXPECT_EQ(CountActiveBullets(), 0); }},
        {"a throw kept back by the bullet limit", 1, 0, 5, 0, 0, false, 2, 1, throwDraw,
         [](const std::vector<int>&) { EXPECT_EQ(CountActiveBullets(), 2); }},
        {"a dying enemy on a descent test frame", 1, 0, 119, 0, 1, false, 0, 1, throwDraw,
         [](const std::vector<int>&) {
             EXPECT_EQ(CountActiveBullets(), 0);
             EXPECT_EQ(enemies[0].descending, 0);
         }},
        {"the frame a dying enemy goes", 1, 0, 31, 0, 1, false, 0, 1, throwDraw,
         [](const std::vector<int>&) { EXPECT_EQ(enemies[0].alive, 0); }},
        {"a descent test that fails", 1, 0, 119, 0, 0, false, 0, 2,
         [](const std::vector<int>& d) { return d[0] % 40 != 0 && d[1] % 4 != 0; },
         [](const std::vector<int>&) {
             EXPECT_EQ(enemies[0].descending, 0);
             EXPECT_EQ(enemies[0].counter, 120);
         }},
        {"a descent test that starts one", 1, 0, 119, 0, 0, false, 0, 2,
         [](const std::vector<int>& d) { return d[0] % 40 != 0 && d[1] % 4 == 0; },
         [](const std::vector<int>&) {
             EXPECT_EQ(enemies[0].descending, 1);
             EXPECT_EQ(enemies[0].counter, 0);
             EXPECT_EQ(enemies[0].vy, 0.4f);
             EXPECT_EQ(enemies[0].y, kEnemyY + 0.4f);
         }},
        {"no descent test between multiples of the period", 3, 0, 98, 0, 0, false, 0, 1, noThrow,
         [](const std::vector<int>&) { EXPECT_EQ(enemies[0].descending, 0); }},
        {"stage 3: aimed, speed, spread, then the descent test", 3, 0, 99, 0, 0, false, 0, 5,
         [](const std::vector<int>& d) { return d[0] % 40 == 0 && d[1] % 2 == 1 && d[4] % 4 == 0; },
         [](const std::vector<int>& d) {
             ExpectAimedBullet(d[3]);
             EXPECT_FLOAT_EQ(std::hypot(bullets[0].vx, bullets[0].vy),
                             Speed(d, 2, 0) * std::hypot(player.x + 32 + d[3] % 128 - 64 - bullets[0].x,
                                                         player.y - bullets[0].y) /
                                 std::hypot(player.x + 32 - bullets[0].x, player.y - bullets[0].y));
             EXPECT_EQ(enemies[0].descending, 1);
         }},
        {"stage 3, not aimed: no spread", 3, 0, 5, 0, 0, false, 0, 3,
         [](const std::vector<int>& d) { return d[0] % 40 == 0 && d[1] % 2 == 0; },
         [](const std::vector<int>& d) { ExpectStraightBullet(Speed(d, 2, 0)); }},
        {"stage 16: one more speed draw", 16, 0, 5, 0, 0, false, 0, 4,
         [](const std::vector<int>& d) { return d[0] % 40 == 0 && d[1] % 2 == 0 && d[3] % 2 == 1; },
         [](const std::vector<int>& d) { ExpectStraightBullet(Speed(d, 2, 1)); }},
        {"the end of a descent on stage 1: direction only", 1, 0, 39, 1, 0, false, 0, 2, noThrow,
         [](const std::vector<int>& d) { EXPECT_EQ(enemies[0].vx, d[1] % 2 ? 1 : -1); }},
        {"the end of the last enemy's descent on stage 1", 1, 1, 39, 1, 0, false, 0, 3, noThrow,
         [](const std::vector<int>& d) { EXPECT_EQ(enemies[0].vx, (d[1] % 2 ? 1 : -1) * (1 + d[2] % 2)); }},
        {"stage 31: a throw with every draw, then the end of a descent", 31, 0, 39, 1, 0, false, 0, 8,
         [](const std::vector<int>& d) {
             // d[1], d[3] and d[4] odd make the throw aimed and add both extra speed steps. d[7] %
             // 5 == 4 asks for the largest sideways speed.
             return d[0] % 40 == 0 && d[1] % 2 == 1 && d[3] % 2 == 1 && d[4] % 2 == 1 && d[7] % 5 == 4;
         },
         [](const std::vector<int>& d) {
             ExpectAimedBullet(d[5]);
             EXPECT_EQ(enemies[0].vx, (d[6] % 2 ? 1 : -1) * (1 + d[7] % 5));
         }},
        {"stage 14: sideways 1 to 3", 14, 0, 39, 1, 0, false, 0, 3, noThrow,
         [](const std::vector<int>& d) { EXPECT_EQ(enemies[0].vx, (d[1] % 2 ? 1 : -1) * (1 + d[2] % 3)); }},
    };
    for (const Situation& s : situations) {
        // EmptyField also resets bullets and shots, through StageSetup, before this case's state
        // is placed.
        EmptyField(s.level);
        lastEnemyBoost = s.lastEnemyBoost;
        PlaceEnemy(0, kEnemyX, kEnemyY);
        enemies[0].counter = s.counter;
        enemies[0].descending = s.descending;
        enemies[0].vy = s.descending ? 0.4f : 0.0f;
        enemies[0].dying = s.dying;
        if (s.blocked)
            PlaceEnemy(1, kEnemyX, kEnemyY + 32);
        for (int b = 0; b < s.bulletsFlying; ++b)
            bullets[100 + b].active = 1;
        // Two values past the frame's own are looked ahead, so want may test them too.
        const uint32_t seed = Lcg::FindSeed(s.draws + 2, s.want);
        const std::vector<int> d = Lcg::Draws(seed, s.draws);
        SeedRandom(seed);
        EnemyUpdate(0);
        // The trace labels only the checks after it, which are the ones that depend on the
        // situation.
        SCOPED_TRACE(s.what);
        // Comparing the generator state proves the exact count: one draw more or fewer leaves a
        // different state.
        EXPECT_EQ(randomState, Lcg::StateAfter(seed, s.draws)) << "draws other than " << s.draws;
        s.check(d);
    }
}

TEST_F(RandomOrder, AWholeStageFrameDrawsOncePerLivingEnemyWhenNothingHappens)
{
    // At the start of stage 1 nobody throws or sinks for a while unless the
    // throw draw says so: one draw per living enemy, dead slots draw nothing.
    gameState.level = 1;
    StageSetup();
    // Emptying slot 7 leaves one enemy slot that must draw nothing. 39 is the number of draws the
    // other enemies make.
    enemies[7].alive = 0;
    const uint32_t seed =
        Lcg::FindSeed(39, [](const std::vector<int>& d) {
            for (int v : d)
                if (v % 40 == 0)
                    return false;
            return true;
        });
    SeedRandom(seed);
    for (int i = 0; i < kEnemySlots; ++i)
        EnemyUpdate(i);
    EXPECT_EQ(randomState, Lcg::StateAfter(seed, 39));
}

} // namespace
