// The player and its shots: inertia, the throwing pose, and each shot's flight
// with every hit it makes and the points those hits are worth.
#include "play/player.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "input/input.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/sound_cue.h"

Player player;
Shot shots[kShotSlots];

namespace {

// The hand lets go of the shot half-way through the 32-frame throwing pose.
constexpr int kThrowReleaseFrame = 16;
constexpr int kPoseFrames = 32;
constexpr int kRespawnInvincibleFrames = 120;

void PlayerAnimate()
{
    player.counter += 1;
    if (player.counter % 4 == 0)
        player.anim = (player.anim + 1) % 8;
}

} // namespace

void PlayerReset()
{
    player = Player{};
    player.alive = 1;
    player.x = 201;
    player.y = 368;
    player.vx = 0;
    player.textureId = 1;
}

void PlayerRespawn()
{
    PlayerReset();
    player.invincible = 1;
    player.invincibleTimer = kRespawnInvincibleFrames;
}

void PlayerKill()
{
    player.counter = 0;
    player.anim = 0;
    player.dying = 1;
}

void PlayerUpdate(int input)
{
    if (!player.alive)
        return;

    PlayerAnimate();

    if (player.invincibleTimer > 0)
        player.invincibleTimer -= 1;
    if (player.invincibleTimer == 0)
        player.invincible = 0;

    if (player.dying && player.counter == kPoseFrames) {
        player.alive = 0;
    } else if (player.shooting && player.counter == kPoseFrames) {
        player.shooting = 0;
        player.counter = 0;
        player.anim = 0;
    } else if (player.shooting && player.counter == kThrowReleaseFrame) {
        FireShot();
    }

    // Speeds are multiples of 0.5 and halve towards rest, so every value here
    // is exact in a float and the same on every machine.
    if (!player.dying) {
        if (input & Left) {
            if (player.vx > 0)
                player.vx = 0;
            player.vx -= 0.5f;
        } else if (input & Right) {
            if (player.vx < 0)
                player.vx = 0;
            player.vx += 0.5f;
        } else {
            player.vx *= 0.5f;
        }
        if ((input & Push1) && CountActiveShots() < gameState.maxShots && !player.shooting) {
            player.shooting = 1;
            player.counter = 0;
            player.anim = 0;
            SoundCue("sound\\pshot.wav");
        }
    } else {
        player.vx *= 0.5f;
    }

    if (player.vx < -4)
        player.vx = -4;
    if (player.vx > 4)
        player.vx = 4;
    player.x += player.vx;
    // Halving never reaches 0 by itself; a drift this small is rest.
    if (std::fabs(player.vx) < 0.01)
        player.vx = 0;

    // The 128-pixel cell may hang 32 pixels over either edge of the 530-pixel
    // field: the character itself stays inside.
    if (player.x < -32)
        player.x = -32;
    if (player.x > 434)
        player.x = 434;

    if (player.dying) {
        player.rowOffset = 0;
        player.textureId = 2;
    } else if (player.shooting) {
        player.rowOffset = 2;
        player.textureId = 1;
    } else {
        player.rowOffset = 0;
        player.textureId = 1;
    }
}

int CountActiveShots()
{
    int n = 0;
    for (const Shot& s : shots)
        n += s.active ? 1 : 0;
    return n;
}

void FireShot()
{
    for (Shot& s : shots) {
        if (!s.active) {
            s.active = 1;
            // The throwing hand sits 48 pixels into the player's cell.
            s.x = player.x + 48;
            s.y = player.y;
            return;
        }
    }
}

void ShotUpdate(int i)
{
    if (i < 0 || i >= kShotSlots)
        return;
    Shot& shot = shots[i];
    if (!shot.active)
        return;

    shot.counter += 1;
    if (shot.counter % 4 == 0)
        shot.anim = (shot.anim + 1) % 8;
    shot.y -= 4;

    int shipHit = 0;
    int kills = 0;
    int bulletHits = 0;

    if (bonusShip.active && !bonusShip.dying) {
        const float dx = shot.x - bonusShip.x;
        const float dy = shot.y - bonusShip.y;
        if (0 < dx && dx < 64 && 0 < dy && dy < 64) {
            ShipHit();
            shot.active = 0;
            shipHit = 1;
        }
    }

    // One shot takes everything within its reach in the same frame: that is
    // what makes waiting for enemies to bunch up worth the square of their number.
    for (int j = 0; j < kEnemySlots; ++j) {
        const Enemy& e = enemies[j];
        if (!e.alive || e.dying)
            continue;
        if (std::fabs(e.x - shot.x) < 48 && std::fabs(e.y - shot.y) < 32) {
            shot.active = 0;
            EnemyKill(j);
            kills += 1;
        }
    }

    for (Bullet& b : bullets) {
        if (!b.active)
            continue;
        if (std::fabs(b.x - shot.x) < 32 && std::fabs(b.y - shot.y) < 32) {
            shot.active = 0;
            b.active = 0;
            bulletHits += 1;
        }
    }

    if (shipHit || kills || bulletHits) {
        SoundCue("sound\\hit.wav");
        ParticleSpawn(6, shot.x + 32, shot.y + 32, 0, 0, 0, 0, 0);
        ParticleSpawn(7, shot.x + 32, shot.y + 32, 0, 0, 0, 0, 0);
        if (kills > 0 || shipHit) {
            const uint32_t points = (kills > 0 ? 10u * kills * kills + 10u : 0u) + (shipHit ? 1000u : 0u);
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(points));
            // Font 2 is 12 pixels a character: the text is centred on the shot's cell.
            FloatingTextSpawn(shot.x - 6 * std::strlen(text) + 32, shot.y, text, 2);
            AddScore(points);
        }
    }

    if (shot.y < 32) {
        ParticleSpawn(6, shot.x + 32, shot.y + 32, 0, 0, 0, 0, 0);
        shot.active = 0;
    }
}
