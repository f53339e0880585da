// Particle bursts: 128 groups of 1..30 sprites from eight built-in shapes, each
// particle a closed-form function of its age, drawn farthest group first.
#pragma once

// Returns the slot, or -1 when all 128 are in use. A shape outside 1..8 makes nothing.
int ParticleSpawn(int shape, float x, float y, float z, float vx, float vy, float vz, int sortKey);
void ParticleUpdateAll();
void ParticleDrawAll(float cx, float cy, float cz, float ox, float oy);
void ParticleClearAll();
