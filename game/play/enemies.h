// The block of enemies, their bullets and the bonus ship: stage set-up and the
// per-frame updates. Shots hitting them are handled by the shot update.
#pragma once

struct Enemy {
    int descending;
    int alive; // stays 1 during the dying animation
    float x, y;
    float vx, vy;
    int counter;
    int textureId;
    int anim;
    int rowOffset;
    int dying;
};

struct Bullet {
    int active;
    float x, y;
    float vx, vy;
    int counter;
    int anim;
    int rowOffset;
};

struct BonusShip {
    int active;
    float x, y;
    float vx;
    float facing; // horizontal sprite scale: -1 flying right, 1 flying left
    int counter;
    int anim;
    int textureId;
    int rowOffset;
    int dying;
};

constexpr int kEnemySlots = 128;
constexpr int kBulletSlots = 128;

extern Enemy enemies[kEnemySlots];
extern Bullet bullets[kBulletSlots];
extern BonusShip bonusShip;
extern int lastEnemyBoost;
extern int shipAppeared;

void StageSetup();
void EnemyUpdate(int i);
void BulletUpdate(int i);
void ShipUpdate();
void EnemyKill(int i);
void EnemyFire(int i, float speed, int aimed);
void ShipSpawn();
void ShipHit();
void EnemyRetreat(int i);
int CountAliveEnemies();
int CountActiveBullets();
bool IsFrontEnemy(float x, float y, int index);
