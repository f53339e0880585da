// The player and its shots: movement with inertia, the throwing pose, and the
// shot update with every collision a shot takes part in and its scoring.
#pragma once

struct Player {
    int alive;
    float x, y;
    float vx;
    int counter;
    int textureId; // 1 normal, 2 dying
    int anim;
    int rowOffset; // 0 normal rows, 2 throwing rows
    int dying;
    int shooting;
    int invincible;
    int invincibleTimer;
};

struct Shot {
    int active;
    float x, y;
    int counter; // not reset when the slot is reused
    int anim;
};

constexpr int kShotSlots = 3;

extern Player player;
extern Shot shots[kShotSlots];

void PlayerReset();
void PlayerRespawn();
void PlayerKill();
// input is an InputBits word: Left, Right and Push1 are used.
void PlayerUpdate(int input);
int CountActiveShots();
void FireShot();
void ShotUpdate(int i);
