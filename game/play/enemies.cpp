// Placeholder until the enemy rules land.
#include "play/enemies.h"

Enemy enemies[kEnemySlots];
Bullet bullets[kBulletSlots];
BonusShip bonusShip;
int lastEnemyBoost;
int shipAppeared;

void StageSetup() {}
void EnemyUpdate(int) {}
void BulletUpdate(int) {}
void ShipUpdate() {}
void EnemyKill(int) {}
void EnemyFire(int, float, int) {}
void ShipSpawn() {}
void ShipHit() {}
void EnemyRetreat(int) {}
int CountAliveEnemies() { return 0; }
int CountActiveBullets() { return 0; }
bool IsFrontEnemy(float, float, int) { return true; }
