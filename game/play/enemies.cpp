// The block of enemies, their bullets and the bonus ship. Every decision here
// draws from the one seeded generator in a fixed order, so a stage replays the
// same way from the same input.
#include "play/enemies.h"

#include <cmath>

#include "effects/particles.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/random.h"
#include "play/sound_cue.h"

Enemy enemies[kEnemySlots];
Bullet bullets[kBulletSlots];
BonusShip bonusShip;
int lastEnemyBoost;
int shipAppeared;

namespace {

constexpr int kDyingFrames = 32;
// A descent sinks for 40 frames, then the enemy drifts sideways again.
constexpr int kDescentFrames = 40;
// An enemy this low stops throwing (its bullets would leave no time to dodge);
// after a lost life the enemies below it are pulled back up to it.
constexpr float kThrowLine = 300;
// An enemy this low has reached the player's row.
constexpr float kLandingLine = 388;

template <typename T>
void Animate(T& o)
{
    o.counter += 1;
    if (o.counter % 4 == 0)
        o.anim = (o.anim + 1) % 8;
}

// The bullet limit grows by one every second stage; it stays below the 128
// slots, so a throw that passes the limit always finds a free one.
int BulletLimit()
{
    const int limit = gameState.level / 2 + 2;
    return limit > 100 ? 100 : limit;
}

// Descents are tested 10 frames sooner every stage, down to every half second.
int DescentPeriod()
{
    const int period = 120 - 10 * (gameState.level - 1);
    return period < 30 ? 30 : period;
}

void EnemyThrowTest(int i)
{
    Enemy& e = enemies[i];
    // The draw comes first and is made every frame, whether or not the enemy
    // could throw: the rest of the sequence depends on it.
    if (Random() % 40 != 0)
        return;
    if (!IsFrontEnemy(e.x, e.y, i) || !(e.y < kThrowLine))
        return;
    if (e.dying || CountActiveBullets() >= BulletLimit())
        return;
    const int aimed = gameState.level > 2 ? Random() % 2 : 0;
    float speed = static_cast<float>((Random() % 2) / 2.0 + 1.0);
    if (gameState.level > 15)
        speed += Random() % 2;
    if (gameState.level > 30)
        speed += Random() % 2;
    EnemyFire(i, speed, aimed);
}

// The sideways speed after a descent: up to one pixel per frame faster every
// five stages, and the last enemy of a stage counts five stages ahead.
int SidewaysSpeed()
{
    const int d = gameState.level + 5 * lastEnemyBoost;
    if (d < 5)
        return 1;
    if (d < 10)
        return 1 + Random() % 2;
    if (d < 15)
        return 1 + Random() % 3;
    if (d < 20)
        return 1 + Random() % 4;
    return 1 + Random() % 5;
}

void EnemyMove(Enemy& e)
{
    if (!e.descending) {
        if (e.counter % DescentPeriod() == 0 && Random() % 4 == 0) {
            e.vx = 0;
            // The double constants give 0.4 and 0.9 rounded once to float.
            e.vy = static_cast<float>(lastEnemyBoost / 2.0 + 0.4);
            e.counter = 0;
            e.descending = 1;
        }
    } else if (e.counter >= kDescentFrames) {
        const int dir = Random() % 2;
        const int s = SidewaysSpeed();
        e.vx = static_cast<float>(dir == 0 ? -s : s);
        e.vy = 0;
        e.descending = 0;
    }

    e.x += e.vx;
    e.y += e.vy;

    // The field is 530 pixels wide; a 64-pixel cell may hang half over either side.
    if (e.x < -32) {
        e.x = -32;
        if (e.vx < 0)
            e.vx = -e.vx;
    }
    if (e.x > 482) {
        e.x = 482;
        if (e.vx > 0)
            e.vx = -e.vx;
    }

    if (player.alive && !player.invincible && !player.dying && e.y > kLandingLine) {
        SoundCue("sound\\down.wav");
        PlayerKill();
    }
}

} // namespace

void StageSetup()
{
    player = Player{};
    bonusShip = BonusShip{};
    for (Enemy& e : enemies)
        e = Enemy{};
    for (Shot& s : shots)
        s = Shot{};
    for (Bullet& b : bullets)
        b = Bullet{};
    lastEnemyBoost = 0;
    shipAppeared = 0;
    PlayerReset();
    bonusShip.textureId = 5;
    bonusShip.facing = 1.0f;

    // Five rows of eight, 48 pixels apart so neighbours overlap a little and a
    // shot between two columns takes both; the animation phase runs diagonally.
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 8; ++c) {
            Enemy& e = enemies[8 * r + c];
            e.descending = 0;
            e.alive = 1;
            e.x = static_cast<float>(48 * c + 73);
            e.y = static_cast<float>(32 * r + 64);
            e.vx = 0;
            e.vy = 0;
            e.textureId = 6;
            e.anim = (r + c) % 8;
        }
    }
}

void EnemyUpdate(int i)
{
    if (i < 0 || i >= kEnemySlots)
        return;
    Enemy& e = enemies[i];
    if (!e.alive)
        return;

    Animate(e);
    if (e.dying && e.counter == kDyingFrames)
        e.alive = 0;

    EnemyThrowTest(i);

    if (!e.dying)
        EnemyMove(e);

    e.rowOffset = e.dying ? 2 : 0;
}

void EnemyFire(int i, float speed, int aimed)
{
    if (i < 0 || i >= kEnemySlots)
        return;
    const Enemy& e = enemies[i];
    for (Bullet& b : bullets) {
        if (b.active)
            continue;
        b.active = 1;
        b.x = e.x + 4;
        b.y = e.y;
        // A 64-pixel bullet cell at player x + 32 is centred on the 128-pixel player.
        const float dx = b.x - (player.x + 32);
        const float dy = b.y - player.y;
        float dist = std::sqrt(dx * dx + dy * dy);
        if (dist == 0)
            dist = 1;
        if (aimed) {
            // Aimed bullets spread over 128 pixels around the player.
            const float targetX = player.x + 32 + Random() % 128 - 64;
            b.vx = (targetX - b.x) / dist * speed;
            b.vy = (player.y - b.y) / dist * speed;
        } else {
            b.vx = 0;
            b.vy = speed;
        }
        return;
    }
}

void BulletUpdate(int i)
{
    if (i < 0 || i >= kBulletSlots)
        return;
    Bullet& b = bullets[i];
    if (!b.active)
        return;

    b.rowOffset = 2;
    Animate(b);
    b.x += b.vx;
    b.y += b.vy;

    // The hit area is 27 x 20 pixels around the centre of the player's cell,
    // far smaller than the drawn character: near misses are part of the game.
    if (player.alive && !player.invincible && !player.dying && player.x + 18 < b.x && b.x < player.x + 45 &&
        player.y + 22 < b.y && b.y < player.y + 42) {
        SoundCue("sound\\phit.wav");
        PlayerKill();
        b.active = 0;
        ParticleSpawn(8, b.x + 32, b.y + 32, 0, 0, 0, 0, 0);
        return;
    }

    if (b.x < -64 || b.x > 530 || b.y < -64 || b.y > 480)
        b.active = 0;
}

void ShipSpawn()
{
    shipAppeared = 1;
    bonusShip = BonusShip{};
    bonusShip.textureId = 5;
    bonusShip.active = 1;
    bonusShip.y = 0;
    // It enters just outside one edge; its sprite faces left, so flying right mirrors it.
    if (Random() % 2 == 1) {
        bonusShip.x = -64;
        bonusShip.vx = 1.5f;
        bonusShip.facing = -1.0f;
    } else {
        bonusShip.x = 640;
        bonusShip.vx = -1.5f;
        bonusShip.facing = 1.0f;
    }
}

void ShipUpdate()
{
    if (!bonusShip.active)
        return;
    Animate(bonusShip);
    if (bonusShip.dying && bonusShip.counter == kDyingFrames)
        bonusShip.active = 0;
    bonusShip.x += bonusShip.vx;
    if (bonusShip.x < -64 || bonusShip.x > 640)
        bonusShip.active = 0;
    bonusShip.rowOffset = bonusShip.dying ? 2 : 0;
}

void ShipHit()
{
    bonusShip.counter = 0;
    bonusShip.anim = 0;
    bonusShip.vx = 0;
    bonusShip.dying = 1;
}

void EnemyKill(int i)
{
    if (i < 0 || i >= kEnemySlots)
        return;
    enemies[i].counter = 0;
    enemies[i].anim = 0;
    enemies[i].dying = 1;
}

void EnemyRetreat(int i)
{
    if (i < 0 || i >= kEnemySlots)
        return;
    Enemy& e = enemies[i];
    if (e.alive && e.y > kThrowLine)
        e.y -= 1;
}

int CountAliveEnemies()
{
    int n = 0;
    for (const Enemy& e : enemies)
        n += e.alive ? 1 : 0;
    return n;
}

int CountActiveBullets()
{
    int n = 0;
    for (const Bullet& b : bullets)
        n += b.active ? 1 : 0;
    return n;
}

bool IsFrontEnemy(float x, float y, int index)
{
    for (int j = 0; j < kEnemySlots; ++j) {
        if (j == index)
            continue;
        const Enemy& e = enemies[j];
        if (e.alive && !e.dying && std::fabs(e.x - x) < 48 && y < e.y)
            return false;
    }
    return true;
}
