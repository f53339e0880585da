// Placeholder until the player rules land.
#include "play/player.h"

Player player;
Shot shots[kShotSlots];

void PlayerReset() {}
void PlayerRespawn() {}
void PlayerKill() {}
void PlayerUpdate(int) {}
int CountActiveShots() { return 0; }
void FireShot() {}
void ShotUpdate(int) {}
