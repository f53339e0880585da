// Particle bursts: 128 groups of 1..30 sprites from eight built-in shapes, each
// particle a closed-form function of its age, drawn farthest group first.
#pragma once

#include <cstdint>

// One sprite. Vectors are x, y, z; colours are A, R, G, B in 0..1.
struct Particle {
    int32_t imageSlot; // image-pool slot; 0 is never drawn
    uint8_t alive;
    int32_t blendMode;
    uint32_t age;      // frames lived
    uint32_t lifetime; // lives while lifetime > age
    int32_t cellWidth, cellHeight;
    int32_t frameCount;    // 0 counts as 1
    int32_t animMode;      // 0 fixed cell, 1 once and hold, 2 loop
    int32_t frame;
    int32_t ticksPerFrame; // 0 counts as 1
    int32_t cellColumn, cellRow;
    float position[3];
    float startPosition[3];
    float velocity[3];     // per frame
    float acceleration[3]; // per frame squared
    float rotation[3];     // radians about x, y, z
    float startRotation[3];
    float spin[3];         // radians per frame
    float scale[3];
    float startScale[3];
    float scaleSpeed[3];
    float startColor[4];
    float color[4];
    float colorSpeed[4];
};

// One burst. The slot is in use exactly while particles is non-null.
struct ParticleGroup {
    Particle* particles; // owned, new[] at spawn
    int32_t count;
    float origin[3];     // spawn point, orders the groups for drawing
    int32_t sortKey;     // breaks ties of distance, larger drawn first
};

constexpr int kParticleGroups = 128;

extern ParticleGroup particleGroups[kParticleGroups];
// The drawing order of the last ParticleDrawAll: groups farthest first, ended
// by a null entry when fewer than 128 were in use, and their squared distances.
extern ParticleGroup* particleDrawOrder[kParticleGroups];
extern float particleDrawDistance[kParticleGroups];

// Returns the slot, or -1 when all 128 are in use. A shape outside 1..8 makes nothing.
int ParticleSpawn(int shape, float x, float y, float z, float vx, float vy, float vz, int sortKey);
void ParticleUpdateAll();
void ParticleDrawAll(float cx, float cy, float cz, float ox, float oy);
void ParticleClearAll();
