// The player: inertia, the edges of the field, the throwing pose with its
// release frame, dying and the invincibility after a respawn.
#include "play_fixture.h"

#include "fake_input_audio.h"
#include "input/input.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"

namespace {

using PlayerRules = PlayRules;

// Both directions run, with PlayerReset between them. Every speed here is a sum of powers of two,
// so the exact float comparisons hold.
TEST_F(PlayerRules, HoldingADirectionBuildsUpToFourAndReleasingHalvesToExactRest)
{
    // Frame by frame from rest: eight frames of holding, one more at the cap,
    // then nine frames of letting go; the last halving falls below 0.01 and
    // becomes rest after it has moved the player once more.
    const float held[] = {0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4};
    const float released[] = {2, 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0};
    const float lastStep = 0.0078125f;
    for (int dir : {Left, Right}) {
        const float sign = dir == Left ? -1.0f : 1.0f;
        PlayerReset();
        float x = player.x;
        for (float v : held) {
            PlayerUpdate(dir);
            x += sign * v;
            EXPECT_EQ(player.vx, sign * v) << "holding " << dir;
            EXPECT_EQ(player.x, x) << "holding " << dir;
        }
        for (float v : released) {
            PlayerUpdate(0);
            x += sign * (v == 0 ? lastStep : v);
            EXPECT_EQ(player.vx, sign * v) << "released from " << dir;
            EXPECT_EQ(player.x, x) << "released from " << dir;
        }
        // One more frame without input must leave x where it is.
        PlayerUpdate(0);
        EXPECT_EQ(player.x, x) << "at rest after " << dir;
    }
}

// PlayerReset puts x at 201, so x after one frame is 201 plus the new vx. Left | Right acts as
// Left alone: from 0 or 2 it gives -0.5, and from -2 it gives -2.5. Pressing against the motion
// drops the speed to 0 before adding 0.5, so 2 with Left gives -0.5. No input halves 3 to 1.5, and
// at ±4 the cap holds.
TEST_F(PlayerRules, LeftWinsAndTurningAroundStartsFromZero)
{
    struct Case {
        float vx;
        int input;
        float expected;
    };
    const Case cases[] = {
        {0, Left | Right, -0.5f}, {2, Left | Right, -0.5f}, {-2, Left | Right, -2.5f},
        {2, Left, -0.5f},         {-2, Right, 0.5f},        {2, Right, 2.5f},
        {-2, Left, -2.5f},        {3, 0, 1.5f},             {4, Right, 4},
        {-4, Left, -4},
    };
    for (const Case& k : cases) {
        PlayerReset();
        player.vx = k.vx;
        PlayerUpdate(k.input);
        EXPECT_EQ(player.vx, k.expected) << "vx " << k.vx << " input " << k.input;
        EXPECT_EQ(player.x, 201 + k.expected) << "vx " << k.vx << " input " << k.input;
    }
}

// The position is clamped to [-32, 434] but vx is not. From 432 at 3.5, the speed grows to 4 and x
// would reach 436, so it stops at 434 with vx 4. Turning at the edge from 434 gives vx -0.5 and x
// 433.5.
TEST_F(PlayerRules, TheFieldEdgesStopThePlayerButNotItsSpeed)
{
    struct Case {
        float x, vx;
        int input;
        float expectedX, expectedVx;
    };
    const Case cases[] = {
        {434, 4, Right, 434, 4},
        {432, 3.5f, Right, 434, 4},
        {433, 0, Right, 433.5f, 0.5f},
        {-32, -4, Left, -32, -4},
        {-30, -3.5f, Left, -32, -4},
        {434, 4, Left, 433.5f, -0.5f},
    };
    for (const Case& k : cases) {
        PlayerReset();
        player.x = k.x;
        player.vx = k.vx;
        PlayerUpdate(k.input);
        EXPECT_EQ(player.x, k.expectedX) << "from x " << k.x << " vx " << k.vx;
        EXPECT_EQ(player.vx, k.expectedVx) << "from x " << k.x << " vx " << k.vx;
    }
}

TEST_F(PlayerRules, AThrowReleasesTheShotFromTheHandSixteenFramesLater)
{
    // The press starts the pose at once: the sound plays, shooting is 1, counter is 0 and
    // rowOffset is 2. The shot itself comes later.
    PlayerUpdate(Push1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"pshot.wav"});
    EXPECT_EQ(player.shooting, 1);
    EXPECT_EQ(player.counter, 0);
    EXPECT_EQ(player.rowOffset, 2);
    EXPECT_EQ(player.textureId, 1);

    // Walking right during the throw: the shot leaves from where the player
    // stood at the start of frame 16, before that frame's step.
    for (int frame = 1; frame <= 15; ++frame) {
        PlayerUpdate(Right | (frame == 5 ? Push1 : 0));
        EXPECT_EQ(CountActiveShots(), 0) << "frame " << frame;
    }
    const float xBefore = player.x;
    PlayerUpdate(Right);
    ASSERT_EQ(CountActiveShots(), 1);
    EXPECT_EQ(shots[0].x, xBefore + 48);
    EXPECT_EQ(shots[0].y, 368);
    EXPECT_NE(player.x, xBefore);

    // The pose lasts 32 updates. shooting stays 1 through frame 31, and on frame 32 it is cleared
    // together with counter, anim and rowOffset.
    for (int frame = 17; frame <= 31; ++frame) {
        PlayerUpdate(0);
        EXPECT_EQ(player.shooting, 1) << "frame " << frame;
    }
    PlayerUpdate(0);
    EXPECT_EQ(player.shooting, 0);
    EXPECT_EQ(player.counter, 0);
    EXPECT_EQ(player.anim, 0);
    EXPECT_EQ(player.rowOffset, 0);
    EXPECT_EQ(CountActiveShots(), 1);
    // The press during the pose was ignored: one sound, one shot.
    EXPECT_EQ(Sounds().size(), 1u);
}

TEST_F(PlayerRules, AThrowNeedsFewerShotsInFlightThanAllowed)
{
    struct Case {
        int shotsFlying;
        int maxShots;
        bool throws;
    };
    // A throw happens only while fewer shots are active than maxShots: 0 of 1 and 1 of 2 throw, 1
    // of 1 and 2 of 2 do not.
    const Case cases[] = {{0, 1, true}, {1, 1, false}, {1, 2, true}, {2, 2, false}};
    for (const Case& k : cases) {
        StageSetup();
        // The recorded starts are cleared so that each case counts only its own sound.
        fake::SoundsStarted().clear();
        gameState.maxShots = k.maxShots;
        // The flying shots sit in the higher slots: any slot counts.
        for (int s = 0; s < k.shotsFlying; ++s)
            shots[kShotSlots - 1 - s].active = 1;
        // counter starts at 6, so the two outcomes differ: a throw resets it to 0, while a refused
        // press lets it advance to 7.
        player.counter = 6;
        player.anim = 3;
        PlayerUpdate(Push1);
        const std::string label = std::to_string(k.shotsFlying) + " of " + std::to_string(k.maxShots);
        EXPECT_EQ(player.shooting, k.throws ? 1 : 0) << label;
        EXPECT_EQ(player.rowOffset, k.throws ? 2 : 0) << label;
        EXPECT_EQ(player.counter, k.throws ? 0 : 7) << label;
        EXPECT_EQ(Sounds().size(), k.throws ? 1u : 0u) << label;
    }
}

TEST_F(PlayerRules, FireShotTakesTheLowestFreeSlotAndKeepsItsCounter)
{
    // Slot 0 is taken, so the shot goes to slot 1 at 100.5 + 48. The counter 37 and anim 5 already
    // in that slot are kept.
    shots[0].active = 1;
    shots[1].counter = 37;
    shots[1].anim = 5;
    player.x = 100.5f;
    FireShot();
    EXPECT_EQ(shots[1].active, 1);
    EXPECT_EQ(shots[1].x, 148.5f);
    EXPECT_EQ(shots[1].y, 368);
    EXPECT_EQ(shots[1].counter, 37);
    EXPECT_EQ(shots[1].anim, 5);
    EXPECT_EQ(shots[2].active, 0);

    // With slots 0 to 2 all active, a second FireShot moves no shot.
    shots[2].active = 1;
    const Shot before[] = {shots[0], shots[1], shots[2]};
    player.x = 10;
    FireShot();
    for (int s = 0; s < kShotSlots; ++s)
        EXPECT_EQ(shots[s].x, before[s].x) << "slot " << s;
}

TEST_F(PlayerRules, ADyingPlayerCoastsIgnoresInputAndIsGoneAfter32Frames)
{
    // After PlayerKill, input is ignored for the 31 frames the player stays alive. vx decays as if
    // nothing were held, and no throw or sound happens.
    player.vx = 4;
    PlayerKill();
    EXPECT_EQ(player.dying, 1);
    for (int frame = 1; frame <= 31; ++frame) {
        PlayerUpdate(Right | Push1);
        ASSERT_EQ(player.alive, 1) << "frame " << frame;
    }
    EXPECT_EQ(player.vx, 0);
    EXPECT_EQ(player.textureId, 2);
    EXPECT_EQ(player.rowOffset, 0);
    EXPECT_EQ(player.shooting, 0);
    EXPECT_TRUE(Sounds().empty());
    // 4 halved: 2 + 1 + 0.5 + ... down to the step below 0.01.
    EXPECT_EQ(player.x, 201 + 4 - 0.0078125f);
    // The 32nd frame clears alive. From then on, PlayerUpdate changes neither counter nor x.
    PlayerUpdate(0);
    EXPECT_EQ(player.alive, 0);
    const Player gone = player;
    PlayerUpdate(Left);
    EXPECT_EQ(player.counter, gone.counter);
    EXPECT_EQ(player.x, gone.x);
}

TEST_F(PlayerRules, ARespawnedPlayerIsInvincibleFor120Frames)
{
    PlayerKill();
    player.x = 50;
    // PlayerRespawn puts the player back at (201, 368) no matter where it was, and makes it
    // invincible.
    PlayerRespawn();
    EXPECT_EQ(player.x, 201);
    EXPECT_EQ(player.y, 368);
    EXPECT_EQ(player.dying, 0);
    EXPECT_EQ(player.alive, 1);
    EXPECT_EQ(player.textureId, 1);
    for (int frame = 1; frame <= 119; ++frame) {
        PlayerUpdate(0);
        ASSERT_EQ(player.invincible, 1) << "frame " << frame;
    }
    // Invincibility lasts 119 updates and is cleared, with its timer, on the 120th.
    PlayerUpdate(0);
    EXPECT_EQ(player.invincible, 0);
    EXPECT_EQ(player.invincibleTimer, 0);

    // A new stage starts without it.
    PlayerRespawn();
    // PlayerReset clears invincibility even right after a respawn.
    PlayerReset();
    EXPECT_EQ(player.invincible, 0);
    EXPECT_EQ(player.invincibleTimer, 0);
}

// Every object type advances anim to frame / 4 % 8. Frames 1 to 3 give 0 and frame 4 gives 1.
// Frame 32 wraps back to 0, and frame 36 gives 1.
TEST_F(PlayerRules, EveryObjectAnimatesEveryFourthFrameThroughEightCells)
{
    struct Case {
        const char* what;
        void (*place)();
        void (*update)();
        int (*anim)();
    };
    const Case cases[] = {
        {"player", [] {}, [] { PlayerUpdate(0); }, [] { return player.anim; }},
        {"shot",
         [] {
             shots[2].active = 1;
             // At y 400 and 4 up per frame, the shot is still at 256 after 36 frames, far from the
             // top where it would burst.
             shots[2].x = 200;
             shots[2].y = 400;
         },
         [] { ShotUpdate(2); }, [] { return shots[2].anim; }},
        {"enemy",
         [] {
             enemies[5].alive = 1;
             enemies[5].x = 200;
             enemies[5].y = 100;
         },
         [] { EnemyUpdate(5); }, [] { return enemies[5].anim; }},
        {"bullet",
         [] {
             bullets[5].active = 1;
             bullets[5].x = 20;
         },
         [] { BulletUpdate(5); }, [] { return bullets[5].anim; }},
        {"ship",
         [] {
             bonusShip.active = 1;
             bonusShip.x = 300;
         },
         [] { ShipUpdate(); }, [] { return bonusShip.anim; }},
    };
    for (const Case& k : cases) {
        StageSetup();
        // The stage's enemies are wiped so that only the placed object takes part.
        for (Enemy& e : enemies)
            e = Enemy{};
        k.place();
        std::vector<int> anims;
        for (int frame = 1; frame <= 36; ++frame) {
            k.update();
            anims.push_back(k.anim());
        }
        std::vector<int> expected;
        for (int frame = 1; frame <= 36; ++frame)
            expected.push_back(frame / 4 % 8);
        EXPECT_EQ(anims, expected) << k.what;
    }
}

} // namespace
