// Particle groups: spawning from the shape table, the closed-form update, and
// drawing through the image pool, farthest group first.
#include "effects/particles.h"

#include <cmath>

#include "d3dx8.h"
#include "play/random.h"
#include "render/image_pool.h"

ParticleGroup particleGroups[kParticleGroups];
ParticleGroup* particleDrawOrder[kParticleGroups];
float particleDrawDistance[kParticleGroups];

namespace {

// A burst's constants and which random values it draws. The flags and ranges
// decide the number of draws, and the game's random sequence depends on it.
struct Shape {
    int count;
    int imageSlot;
    int blend;
    int lifetime;
    int lifetimeSpread; // > 0: lifetime - rnd(spread), drawn before anything else
    int cellSize;
    int frameCount, animMode, ticksPerFrame;
    int offsetRadius;   // > 0: start x and y each moved by rnd(2r + 1) - r
    bool direction;     // velocity = directionSpeed * random direction + base velocity
    float directionSpeed[3];
    float lift;         // taken off the velocity's y, so the burst pops upwards
    float accelerationY;
    bool randomAngle;   // start angle about z
    bool randomSpin;    // spin about z of (rnd(5) - 2) * 0.02
    float startScale, scaleSpeed;
    float startColor[4], colorSpeed[4];
    int columnChoices;  // > 0: column + rnd(choices)
    int column, row;
};

// Slot 390 holds the spark and smoke sheet, 391 the debris sheet, 7 the
// sixteen-frame hit flash.
const Shape kShapes[8] = {
    // 1: small sparks that drift down and fade
    {5, 390, 0, 40, 0, 32, 1, 0, 0, 5, true, {0.5f, 0.5f, 0.5f}, 0, 0.02f, true, false, 1.5f, 0.05f,
     {1, 1, 1, 1}, {-0.02f, 0, 0, 0}, 4, 0, 0},
    // 2: fewer, slower, shorter sparks
    {4, 390, 0, 30, 0, 32, 1, 0, 0, 2, true, {0.4f, 0.4f, 0.4f}, 0, 0.02f, true, false, 1.0f, 0.01f,
     {1, 1, 1, 1}, {-0.03f, 0, 0, 0}, 4, 0, 0},
    // 3: a rising puff of smoke
    {1, 390, 0, 40, 0, 64, 1, 0, 0, 5, true, {0.5f, 0.2f, 0.2f}, 0, -0.05f, true, false, 1.0f, 0.02f,
     {0.7f, 1, 1, 1}, {-0.007f, 0, 0, 0}, 0, 0, 1},
    // 4: an expanding additive ring
    {1, 390, 1, 16, 0, 128, 1, 0, 0, 0, false, {0, 0, 0}, 0, 0, true, false, 1.0f, 0.15f,
     {0.5f, 0.5f, 0.5f, 0.5f}, {-0.04f, -0.04f, -0.04f, -0.04f}, 0, 0, 1},
    // 5: a fountain of additive sparks that spin and fall
    {7, 390, 1, 60, 0, 32, 1, 0, 0, 0, true, {3.5f, 3.5f, 3.5f}, 5, 0.3f, true, true, 0.5f, 0.05f,
     {1, 1, 1, 0}, {-0.02f, -0.02f, -0.02f, 0}, 4, 4, 0},
    // 6: the hit flash, a 4x4 sheet played once at two ticks a frame
    {1, 7, 0, 16, 0, 64, 16, 1, 2, 0, false, {0, 0, 0}, 0, 0, true, false, 1.0f, 0.04f,
     {1, 1, 1, 1}, {-0.02f, 0, 0, 0}, 0, 0, 0},
    // 7: debris of a hit, shrinking
    {15, 391, 0, 30, 10, 32, 64, 0, 0, 0, true, {5, 5, 5}, 2, 0.05f, false, false, 1.0f, -0.02f,
     {0.5f, 1, 1, 1}, {0, 0, 0, 0}, 8, 0, 0},
    // 8: the large additive burst of a hit player
    {30, 391, 1, 90, 20, 32, 64, 0, 0, 0, true, {8, 8, 8}, 2, 0.05f, false, false, 1.0f, -0.01f,
     {1, 1, 1, 1}, {0, 0, 0, 0}, 8, 0, 1},
};

// Whole degrees to radians for the random direction.
constexpr float kDirectionDegree = 0.017453292f;
// The start angle's degree is 3.14 / 180, a little short of a true degree; kept,
// so the start angles stay what they have always been.
constexpr double kAngleDegree = 3.14 / 180.0;

// The next random value below n.
int RandomBelow(int n) { return Random() % n; }

// A unit vector from three random whole degrees taken as yaw, pitch and roll.
// The roll cannot change (0, 0, 1) but is drawn all the same.
D3DXVECTOR3 RandomDirection()
{
    const float yaw = static_cast<float>(RandomBelow(361)) * kDirectionDegree;
    const float pitch = static_cast<float>(RandomBelow(361)) * kDirectionDegree;
    const float roll = static_cast<float>(RandomBelow(361)) * kDirectionDegree;
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
    const D3DXVECTOR3 forward = {0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 dir;
    D3DXVec3TransformCoord(&dir, &forward, &turn);
    return dir;
}

// Fills one particle of shape s; the random draws happen in the order of the
// statements below.
void ParticleFill(Particle& p, const Shape& s, const float origin[3], const float baseVelocity[3])
{
    p = Particle{};
    p.imageSlot = s.imageSlot;
    p.alive = 1;
    p.blendMode = s.blend;
    int lifetime = s.lifetime;
    if (s.lifetimeSpread > 0)
        lifetime -= RandomBelow(s.lifetimeSpread);
    p.lifetime = static_cast<uint32_t>(lifetime);
    p.cellWidth = p.cellHeight = s.cellSize;
    p.frameCount = s.frameCount;
    p.animMode = s.animMode;
    p.ticksPerFrame = s.ticksPerFrame;

    for (int i = 0; i < 3; ++i)
        p.startPosition[i] = origin[i];
    if (s.offsetRadius > 0) {
        const int span = 2 * s.offsetRadius + 1;
        p.startPosition[0] += static_cast<float>(RandomBelow(span) - s.offsetRadius);
        p.startPosition[1] += static_cast<float>(RandomBelow(span) - s.offsetRadius);
    }

    for (int i = 0; i < 3; ++i)
        p.velocity[i] = baseVelocity[i];
    if (s.direction) {
        const D3DXVECTOR3 dir = RandomDirection();
        const float d[3] = {dir.x, dir.y, dir.z};
        for (int i = 0; i < 3; ++i)
            p.velocity[i] = s.directionSpeed[i] * d[i] + baseVelocity[i];
    }
    p.velocity[1] -= s.lift;
    p.acceleration[1] = s.accelerationY;

    if (s.randomAngle)
        p.startRotation[2] = static_cast<float>(RandomBelow(360) * kAngleDegree);
    if (s.randomSpin)
        p.spin[2] = static_cast<float>(RandomBelow(5) - 2) * 0.02f;

    p.cellColumn = s.column;
    if (s.columnChoices > 0)
        p.cellColumn += RandomBelow(s.columnChoices);
    p.cellRow = s.row;

    p.startScale[0] = p.startScale[1] = s.startScale;
    p.startScale[2] = 1.0f;
    p.scaleSpeed[0] = p.scaleSpeed[1] = s.scaleSpeed;
    for (int i = 0; i < 4; ++i) {
        p.startColor[i] = s.startColor[i];
        p.colorSpeed[i] = s.colorSpeed[i];
    }

    for (int i = 0; i < 3; ++i) {
        p.position[i] = p.startPosition[i];
        p.rotation[i] = p.startRotation[i];
        p.scale[i] = p.startScale[i];
    }
    for (int i = 0; i < 4; ++i)
        p.color[i] = p.startColor[i];
}

// The animation frame of age t and, unless the cell is fixed, the cell that
// shows it in a square sheet of frameCount cells.
void ParticleAnimate(Particle& p, int32_t t)
{
    if (p.ticksPerFrame == 0)
        p.ticksPerFrame = 1;
    if (p.frameCount == 0)
        p.frameCount = 1;
    p.frame = t / p.ticksPerFrame;
    switch (p.animMode) {
    case 0:
        p.frame = 0;
        return;
    case 1:
        if (p.frame >= p.frameCount)
            p.frame = p.frameCount - 1;
        break;
    case 2:
        p.frame %= p.frameCount;
        break;
    default:
        break;
    }
    if (p.cellWidth == 0 || p.cellHeight == 0) {
        p.cellColumn = p.cellRow = 0;
        return;
    }
    const int columns = p.frameCount > 0 ? static_cast<int>(std::sqrt(static_cast<double>(p.frameCount))) : 0;
    if (columns == 0) {
        p.cellColumn = p.frame;
        p.cellRow = 0;
    } else {
        p.cellColumn = p.frame % columns;
        p.cellRow = p.frame / columns;
    }
}

// Every property from the age alone, so nothing drifts however long it lives.
void ParticleAdvance(Particle& p)
{
    const float t = static_cast<float>(p.age);
    for (int i = 0; i < 3; ++i) {
        p.position[i] = p.acceleration[i] / 2.0f * (t * t) + p.velocity[i] * t + p.startPosition[i];
        p.rotation[i] = t * p.spin[i] + p.startRotation[i];
        const float s = t * p.scaleSpeed[i] + p.startScale[i];
        p.scale[i] = s < 0.0f ? 0.0f : s;
    }
    for (int i = 0; i < 4; ++i) {
        const float c = t * p.colorSpeed[i] + p.startColor[i];
        p.color[i] = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
    }
    ParticleAnimate(p, static_cast<int32_t>(p.age));
    ++p.age;
}

void ParticleGroupFree(ParticleGroup& g)
{
    delete[] g.particles;
    g = ParticleGroup{};
}

// Inserts every group in use into the order: distance descending, then sortKey
// descending; a group goes after all that equal it, so equal ones stay in slot
// order and layer the same way every frame.
void ParticleBuildOrder(float cx, float cy, float cz)
{
    for (int i = 0; i < kParticleGroups; ++i) {
        particleDrawOrder[i] = nullptr;
        particleDrawDistance[i] = 0.0f;
    }
    int listed = 0;
    for (ParticleGroup& g : particleGroups) {
        if (g.particles == nullptr)
            continue;
        const float dx = g.origin[0] - cx, dy = g.origin[1] - cy, dz = g.origin[2] - cz;
        const float d = dx * dx + dy * dy + dz * dz;
        int at = 0;
        while (at < listed && (particleDrawDistance[at] > d ||
                               (particleDrawDistance[at] == d && particleDrawOrder[at]->sortKey >= g.sortKey)))
            ++at;
        for (int j = listed; j > at; --j) {
            particleDrawOrder[j] = particleDrawOrder[j - 1];
            particleDrawDistance[j] = particleDrawDistance[j - 1];
        }
        particleDrawOrder[at] = &g;
        particleDrawDistance[at] = d;
        ++listed;
    }
}

// One colour channel: 0..1 to a byte, truncated.
uint32_t ColourByte(float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f)) & 0xFFu; }

} // namespace

int ParticleSpawn(int shape, float x, float y, float z, float vx, float vy, float vz, int sortKey)
{
    int slot = 0;
    while (slot < kParticleGroups && particleGroups[slot].particles != nullptr)
        ++slot;
    if (slot == kParticleGroups || shape < 1 || shape > 8)
        return -1;
    const Shape& s = kShapes[shape - 1];
    const float origin[3] = {x, y, z};
    const float baseVelocity[3] = {vx, vy, vz};
    ParticleGroup& g = particleGroups[slot];
    g.particles = new Particle[s.count];
    g.count = s.count;
    for (int i = 0; i < 3; ++i)
        g.origin[i] = origin[i];
    g.sortKey = sortKey;
    for (int i = 0; i < s.count; ++i)
        ParticleFill(g.particles[i], s, origin, baseVelocity);
    return slot;
}

void ParticleUpdateAll()
{
    for (ParticleGroup& g : particleGroups) {
        if (g.particles == nullptr)
            continue;
        bool living = false;
        for (int i = 0; i < g.count; ++i) {
            Particle& p = g.particles[i];
            if (p.lifetime > p.age) {
                living = true;
                ParticleAdvance(p);
            } else {
                p.alive = 0;
            }
        }
        if (!living)
            ParticleGroupFree(g);
    }
}

void ParticleDrawAll(float cx, float cy, float cz, float ox, float oy)
{
    ParticleBuildOrder(cx, cy, cz);
    for (int k = 0; k < kParticleGroups && particleDrawOrder[k] != nullptr; ++k) {
        const ParticleGroup& g = *particleDrawOrder[k];
        for (int i = 0; i < g.count; ++i) {
            const Particle& p = g.particles[i];
            if (p.alive != 1 || p.imageSlot == 0)
                continue;
            const D3DCOLOR colour = ColourByte(p.color[0]) << 24 | ColourByte(p.color[1]) << 16 |
                                    ColourByte(p.color[2]) << 8 | ColourByte(p.color[3]);
            DrawImageCellCentred(p.imageSlot, ox + p.position[0], oy + p.position[1], p.cellWidth, p.cellHeight,
                                 p.cellColumn, p.cellRow, p.scale[0], p.scale[1], p.rotation[0], p.rotation[1],
                                 p.rotation[2], colour, p.blendMode);
        }
    }
}

void ParticleClearAll()
{
    for (ParticleGroup& g : particleGroups)
        if (g.particles != nullptr)
            ParticleGroupFree(g);
}
