// Placeholder until the particle groups land.
#include "effects/particles.h"

int ParticleSpawn(int, float, float, float, float, float, float, int) { return -1; }
void ParticleUpdateAll() {}
void ParticleDrawAll(float, float, float, float, float) {}
void ParticleClearAll() {}
