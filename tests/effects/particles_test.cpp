// Particle groups: which random values each shape draws and where they land,
// the 128-slot table, lifetimes and animation, clamping, the drawing order and
// the quads that reach the device.
#include "effects_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/particles.h"
#include "play/random.h"

namespace {

// Replays the generator from `seed` and counts the draws until it reaches `state`.
int DrawsBetween(uint32_t seed, uint32_t state)
{
    SeedRandom(seed);
    int n = 0;
    while (randomState != state && n < 100000) {
        Random();
        ++n;
    }
    return n;
}

// The draws of a spawn of `shape`, starting from seed 12345.
int DrawsOfSpawn(int shape)
{
    SeedRandom(12345);
    ParticleSpawn(shape, 100, 200, 0, 0, 0, 0, 0);
    const uint32_t after = randomState;
    ParticleClearAll();
    return DrawsBetween(12345, after);
}

// A copy of what the group table holds, to see that a call changed nothing.
std::vector<char> TableBytes()
{
    std::vector<char> bytes(sizeof particleGroups);
    std::memcpy(bytes.data(), particleGroups, sizeof particleGroups);
    return bytes;
}

int GroupsInUse()
{
    int n = 0;
    for (const ParticleGroup& g : particleGroups)
        n += g.particles != nullptr;
    return n;
}

class ParticleTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        FillPoolSlot(7, 256, 256);   // hit flash, 4x4 cells of 64
        FillPoolSlot(390, 256, 256); // sparks, smoke, ring
        FillPoolSlot(391, 256, 64);  // debris, two rows of 32
    }

    // One update and one draw at the reference point 0 without offset, as a
    // scene does each frame; returns the quads drawn.
    const std::vector<fake::DrawRecord>& Frame()
    {
        ParticleUpdateAll();
        ClearDraws();
        ParticleDrawAll(0, 0, 0, 0, 0);
        return Draws();
    }
};

// How many random numbers each shape takes, counted by hand from its rules:
// per particle x and y offsets (shapes 1-3), three direction angles (1, 2, 3, 5,
// 7, 8), a start angle (1-6), a spin (5), a cell column (1, 2, 5, 7, 8) and a
// lifetime (7, 8). Every later enemy move and burst depends on these counts.
TEST_F(ParticleTest, EachShapeDrawsAsManyRandomNumbersAsItsRulesNeed)
{
    const struct {
        int shape;
        int draws;
    } cases[] = {
        {1, 5 * (2 + 3 + 1 + 1)}, {2, 4 * (2 + 3 + 1 + 1)}, {3, 1 * (2 + 3 + 1)},   {4, 1},
        {5, 7 * (3 + 1 + 1 + 1)}, {6, 1},                   {7, 15 * (1 + 3 + 1)}, {8, 30 * (1 + 3 + 1)},
        {0, 0},                   {9, 0},                   {-3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawsOfSpawn(c.shape), c.draws) << "shape " << c.shape;
}

// Replays the generator in the order the rules give and checks that every value
// landed in its own field: a swapped pair of draws shows here even when the
// count above stays right.
TEST_F(ParticleTest, EachRandomValueLandsInItsFieldInTheRulesOrder)
{
    struct Plan {
        int shape, count;
        int lifeBase, lifeSpread; // spread 0: fixed lifetime
        int offsetRadius;         // 0: no offset draws
        bool direction;
        double speed[3];
        double lift;
        bool angle, spin;
        int columns, columnBase, row; // columns 0: no column draw
    };
    const Plan plans[] = {
        {1, 5, 40, 0, 5, true, {0.5, 0.5, 0.5}, 0, true, false, 4, 0, 0},
        {2, 4, 30, 0, 2, true, {0.4, 0.4, 0.4}, 0, true, false, 4, 0, 0},
        {3, 1, 40, 0, 5, true, {0.5, 0.2, 0.2}, 0, true, false, 0, 0, 1},
        {4, 1, 16, 0, 0, false, {0, 0, 0}, 0, true, false, 0, 0, 1},
        {5, 7, 60, 0, 0, true, {3.5, 3.5, 3.5}, 5, true, true, 4, 4, 0},
        {6, 1, 16, 0, 0, false, {0, 0, 0}, 0, true, false, 0, 0, 0},
        {7, 15, 30, 10, 0, true, {5, 5, 5}, 2, false, false, 8, 0, 0},
        {8, 30, 90, 20, 0, true, {8, 8, 8}, 2, false, false, 8, 0, 1},
    };
    const double x = 100, y = 200, z = 3, v[3] = {0.25, -0.5, 1.0};
    const double degree = 3.14159265358979 / 180;
    for (const Plan& plan : plans) {
        for (uint32_t seed : {1u, 777u}) {
            SCOPED_TRACE("shape " + std::to_string(plan.shape) + " seed " + std::to_string(seed));
            ParticleClearAll();
            SeedRandom(seed);
            ASSERT_EQ(ParticleSpawn(plan.shape, x, y, z, v[0], v[1], v[2], 0), 0);
            const uint32_t after = randomState;
            const ParticleGroup& g = particleGroups[0];
            ASSERT_EQ(g.count, plan.count);

            SeedRandom(seed);
            for (int i = 0; i < plan.count; ++i) {
                SCOPED_TRACE("particle " + std::to_string(i));
                const Particle& p = g.particles[i];
                int lifetime = plan.lifeBase;
                if (plan.lifeSpread > 0)
                    lifetime -= Random() % plan.lifeSpread;
                double dx = 0, dy = 0;
                if (plan.offsetRadius > 0) {
                    dx = Random() % (2 * plan.offsetRadius + 1) - plan.offsetRadius;
                    dy = Random() % (2 * plan.offsetRadius + 1) - plan.offsetRadius;
                }
                double dir[3] = {0, 0, 0};
                if (plan.direction) {
                    const double yaw = (Random() % 361) * degree;
                    const double pitch = (Random() % 361) * degree;
                    Random(); // roll: cannot turn the forward vector
                    dir[0] = std::cos(pitch) * std::sin(yaw);
                    dir[1] = -std::sin(pitch);
                    dir[2] = std::cos(pitch) * std::cos(yaw);
                }
                const double angle = plan.angle ? (Random() % 360) * 3.14 / 180 : 0;
                const double spin = plan.spin ? (Random() % 5 - 2) * 0.02 : 0;
                const int column = plan.columnBase + (plan.columns > 0 ? Random() % plan.columns : 0);

                EXPECT_EQ(p.lifetime, static_cast<uint32_t>(lifetime));
                EXPECT_EQ(p.startPosition[0], x + dx);
                EXPECT_EQ(p.startPosition[1], y + dy);
                EXPECT_EQ(p.startPosition[2], z);
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(p.velocity[a], plan.speed[a] * dir[a] + v[a] - (a == 1 ? plan.lift : 0), 1e-4)
                        << "axis " << a;
                EXPECT_NEAR(p.startRotation[2], angle, 1e-6);
                EXPECT_NEAR(p.spin[2], spin, 1e-7);
                EXPECT_EQ(p.cellColumn, column);
                EXPECT_EQ(p.cellRow, plan.row);
                // What a scene draws before the first update is the start.
                EXPECT_EQ(p.position[0], p.startPosition[0]);
                EXPECT_EQ(p.rotation[2], p.startRotation[2]);
                EXPECT_EQ(p.alive, 1);
                EXPECT_EQ(p.age, 0u);
            }
            EXPECT_EQ(randomState, after);
        }
    }
}

TEST_F(ParticleTest, AFullTableDropsTheBurstAndALaterOneTakesTheLowestFreedSlot)
{
    // Slots 3 and 7 hold hit flashes (16 frames), the rest smoke (40 frames).
    for (int i = 0; i < kParticleGroups; ++i)
        ASSERT_EQ(ParticleSpawn(i == 3 || i == 7 ? 6 : 3, static_cast<float>(i), 0, 0, 0, 0, 0, 0), i);

    // A full table takes no random number either, whatever the shape: the
    // game's sequence goes on as if the burst had never been asked for.
    SeedRandom(4242);
    const std::vector<char> before = TableBytes();
    for (int shape = 1; shape <= 8; ++shape) {
        EXPECT_EQ(ParticleSpawn(shape, 1, 2, 3, 0, 0, 0, 0), -1) << shape;
        EXPECT_EQ(randomState, 4242u) << shape;
        EXPECT_TRUE(TableBytes() == before) << shape;
    }

    for (int f = 0; f < 17; ++f)
        ParticleUpdateAll();
    EXPECT_EQ(GroupsInUse(), kParticleGroups - 2);
    EXPECT_EQ(ParticleSpawn(4, 500, 0, 0, 0, 0, 0, 0), 3);
    EXPECT_EQ(particleGroups[3].origin[0], 500.0f);
    EXPECT_EQ(ParticleSpawn(4, 600, 0, 0, 0, 0, 0, 0), 7);
    EXPECT_EQ(ParticleSpawn(4, 700, 0, 0, 0, 0, 0, 0), -1);

    ParticleClearAll();
    EXPECT_EQ(GroupsInUse(), 0);
    for (const ParticleGroup& g : particleGroups)
        EXPECT_EQ(g.count, 0);
    EXPECT_EQ(ParticleSpawn(6, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST_F(ParticleTest, AnUnknownShapeLeavesTheSlotFree)
{
    for (int shape : {0, 9, -1}) {
        EXPECT_EQ(ParticleSpawn(shape, 0, 0, 0, 0, 0, 0, 0), -1) << shape;
        EXPECT_EQ(GroupsInUse(), 0) << shape;
    }
}

// Debris lives 21 to 30 frames a piece; each piece is drawn exactly while it
// lives, and the group goes in the update after the longest-lived piece's
// last frame.
TEST_F(ParticleTest, DebrisPiecesLiveTwentyOneToThirtyFramesAndTheGroupGoesAfterTheLast)
{
    int shortest = 1000, longest = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeedRandom(seed);
        ASSERT_EQ(ParticleSpawn(7, 320, 240, 0, 0, 0, 0, 0), 0);
        const ParticleGroup& g = particleGroups[0];
        ASSERT_EQ(g.count, 15);
        std::vector<uint32_t> lifetimes;
        uint32_t last = 0;
        for (int i = 0; i < g.count; ++i) {
            const uint32_t l = g.particles[i].lifetime;
            ASSERT_GE(l, 21u);
            ASSERT_LE(l, 30u);
            lifetimes.push_back(l);
            last = std::max(last, l);
            shortest = std::min<int>(shortest, l);
            longest = std::max<int>(longest, l);
        }
        for (uint32_t frame = 1; frame <= last; ++frame) {
            const size_t drawn = Frame().size();
            ASSERT_NE(particleGroups[0].particles, nullptr) << "freed after update " << frame;
            size_t living = 0;
            for (int i = 0; i < 15; ++i) {
                living += lifetimes[i] >= frame;
                EXPECT_EQ(g.particles[i].alive, lifetimes[i] >= frame ? 1 : 0) << "update " << frame;
            }
            EXPECT_EQ(drawn, living) << "update " << frame;
        }
        EXPECT_TRUE(Frame().empty());
        EXPECT_EQ(particleGroups[0].particles, nullptr) << "still in use after the last piece's frame";
    }
    // Both ends of the range occur.
    EXPECT_EQ(shortest, 21);
    EXPECT_EQ(longest, 30);
}

// The hit flash plays its 16-cell sheet once at two frames of age per cell and
// lives 16 frames, so it shows the first two rows only.
TEST_F(ParticleTest, HitFlashStepsThroughTheFirstTwoRowsOfItsSheet)
{
    const int frames[16] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    SeedRandom(3);
    ASSERT_EQ(ParticleSpawn(6, 100, 100, 0, 0, 0, 0, 0), 0);
    for (int k = 0; k < 16; ++k) {
        const std::vector<fake::DrawRecord>& draws = Frame();
        const Particle& p = particleGroups[0].particles[0];
        const int column = frames[k] % 4, row = frames[k] / 4;
        EXPECT_EQ(p.frame, frames[k]) << "update " << k + 1;
        EXPECT_EQ(p.cellColumn, column) << "update " << k + 1;
        EXPECT_EQ(p.cellRow, row) << "update " << k + 1;
        ASSERT_EQ(draws.size(), 1u) << "update " << k + 1;
        // The quad's texture coordinates cut that cell out of the 256x256 sheet.
        float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
        for (const fake::DrawVertex& vx : draws[0].vertices) {
            u0 = std::min(u0, vx.u);
            u1 = std::max(u1, vx.u);
            v0 = std::min(v0, vx.v);
            v1 = std::max(v1, vx.v);
        }
        EXPECT_FLOAT_EQ(u0, column * 0.25f) << "update " << k + 1;
        EXPECT_FLOAT_EQ(u1, column * 0.25f + 0.25f) << "update " << k + 1;
        EXPECT_FLOAT_EQ(v0, row * 0.25f) << "update " << k + 1;
        EXPECT_FLOAT_EQ(v1, row * 0.25f + 0.25f) << "update " << k + 1;
    }
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(particleGroups[0].particles, nullptr);
}

// Colours hold at 0 and 1 and scales at 0 however far their speeds push them;
// a scale above 1 is left alone.
TEST_F(ParticleTest, ColourAndScaleAreHeldAtTheirLimits)
{
    ASSERT_EQ(ParticleSpawn(4, 0, 0, 0, 0, 0, 0, 0), 0);
    Particle& p = particleGroups[0].particles[0];
    const float startColor[4] = {0.9f, 0.1f, 0.5f, 0.5f}, colorSpeed[4] = {0.05f, -0.04f, 0, 0};
    std::memcpy(p.startColor, startColor, sizeof startColor);
    std::memcpy(p.colorSpeed, colorSpeed, sizeof colorSpeed);
    p.startScale[0] = 0.5f;
    p.scaleSpeed[0] = -0.2f;
    p.startScale[1] = 0.5f;
    p.scaleSpeed[1] = 0.2f;
    const struct {
        float a, r, scaleX, scaleY;
    } byAge[] = {
        {0.9f, 0.1f, 0.5f, 0.5f}, {0.95f, 0.06f, 0.3f, 0.7f}, {1.0f, 0.02f, 0.1f, 0.9f},
        {1.0f, 0.0f, 0.0f, 1.1f}, {1.0f, 0.0f, 0.0f, 1.3f},
    };
    for (size_t t = 0; t < sizeof byAge / sizeof byAge[0]; ++t) {
        ParticleUpdateAll();
        EXPECT_NEAR(p.color[0], byAge[t].a, 1e-6) << "age " << t;
        EXPECT_LE(p.color[0], 1.0f) << "age " << t;
        EXPECT_NEAR(p.color[1], byAge[t].r, 1e-6) << "age " << t;
        EXPECT_GE(p.color[1], 0.0f) << "age " << t;
        EXPECT_NEAR(p.scale[0], byAge[t].scaleX, 1e-6) << "age " << t;
        EXPECT_GE(p.scale[0], 0.0f) << "age " << t;
        EXPECT_NEAR(p.scale[1], byAge[t].scaleY, 1e-6) << "age " << t;
    }
}

// The additive ring fades all four channels by 0.04 a frame from 0.5: at age 12
// it is 0.02 (a byte of 5), from age 13 on it would be negative and is black.
TEST_F(ParticleTest, AFadingRingReachesBlackAndStaysThere)
{
    ASSERT_EQ(ParticleSpawn(4, 0, 0, 0, 0, 0, 0, 0), 0);
    const struct {
        int age;
        uint32_t colour;
    } cases[] = {{0, 0x7F7F7F7F}, {1, 0x75757575}, {12, 0x05050505}, {13, 0}, {15, 0}};
    int age = -1;
    for (const auto& c : cases) {
        const std::vector<fake::DrawRecord>* draws = nullptr;
        while (age < c.age) {
            draws = &Frame();
            ++age;
        }
        ASSERT_EQ(draws->size(), 1u) << "age " << c.age;
        EXPECT_EQ((*draws)[0].vertices[0].diffuse, c.colour) << "age " << c.age;
    }
}

// Groups are drawn farthest from the reference point first; at equal distance
// the larger sortKey first, and with equal keys in slot order, also after a
// farther group has been put in front of them.
TEST_F(ParticleTest, GroupsAreDrawnFarthestFirstThenBySortKeyThenBySlot)
{
    struct Group {
        float x, y, z;
        int sortKey;
    };
    const struct {
        const char* name;
        float cx, cy, cz;
        std::vector<Group> groups;
        std::vector<int> order; // spawn indices in drawing order
    } cases[] = {
        {"distance", 0, 0, 0, {{10, 0, 0, 0}, {30, 0, 0, 0}, {20, 0, 0, 0}}, {1, 2, 0}},
        {"z counts", 0, 0, 0, {{10, 0, 0, 0}, {0, 0, 15, 0}, {0, 12, 0, 0}}, {1, 2, 0}},
        {"sort key at equal distance", 0, 0, 0, {{0, 0, 20, 1}, {20, 0, 0, 5}, {0, 20, 0, 3}}, {1, 2, 0}},
        {"negative keys", 0, 0, 0, {{10, 0, 0, -1}, {0, 10, 0, 0}, {5, 0, 0, 9}, {0, 0, 10, -2}}, {1, 0, 3, 2}},
        {"slot order when all equal", 0, 0, 0, {{20, 0, 0, 0}, {0, 20, 0, 0}, {0, 0, 20, 0}}, {0, 1, 2}},
        {"slot order after a farther one", 0, 0, 0, {{20, 0, 0, 0}, {0, 20, 0, 0}, {0, 0, 30, 0}}, {2, 0, 1}},
        {"reference point", 100, 100, 0, {{100, 100, 0, 0}, {0, 0, 0, 0}, {150, 100, 0, 0}}, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleClearAll();
        for (const Group& g : c.groups)
            ParticleSpawn(4, g.x, g.y, g.z, 0, 0, 0, g.sortKey);
        ClearDraws();
        ParticleDrawAll(c.cx, c.cy, c.cz, 0, 0);
        ASSERT_EQ(Draws().size(), c.order.size());
        for (size_t k = 0; k < c.order.size(); ++k) {
            const Group& g = c.groups[c.order[k]];
            const ScreenPoint centre = QuadCentre(Draws()[k]);
            EXPECT_NEAR(centre.x, g.x, 1e-3) << "draw " << k;
            EXPECT_NEAR(centre.y, g.y, 1e-3) << "draw " << k;
            EXPECT_EQ(particleDrawOrder[k], &particleGroups[c.order[k]]) << "draw " << k;
        }
    }
}

// One particle four frames into its life: the quad's centre is its position
// plus the draw offset, its edge the cell size times the scale, turned by the
// start angle, tinted with each channel truncated to a byte, in its blend mode.
TEST_F(ParticleTest, TheDrawnQuadCarriesThePositionScaleTurnAndTruncatedColour)
{
    const struct {
        const char* name;
        int shape;
        float edge;       // cell size times scale at age 3
        uint32_t colour;  // at age 3
        float u0, v0, u1, v1;
        DWORD destBlend;
    } cases[] = {
        // Alpha 1 - 3 * 0.02 = 0.94 gives 239.7: 239, not 240. Frame 1 of the flash.
        {"hit flash", 6, 64 * 1.12f, 0xEFFFFFFF, 0.25f, 0, 0.5f, 0.25f, D3DBLEND_INVSRCALPHA},
        // 0.5 - 3 * 0.04 = 0.38 gives 96.9: 96 in every channel. The fixed cell (0, 1) of 128.
        {"ring", 4, 128 * 1.45f, 0x60606060, 0, 0.5f, 0.5f, 1, D3DBLEND_ONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleClearAll();
        SeedRandom(99);
        ASSERT_EQ(ParticleSpawn(c.shape, 100, 200, 0, 1, -2, 0, 0), 0);
        SeedRandom(99);
        const double angle = (Random() % 360) * 3.14 / 180;
        for (int f = 0; f < 4; ++f)
            ParticleUpdateAll();
        ClearDraws();
        ParticleDrawAll(0, 0, 0, 5, 7);
        ASSERT_EQ(Draws().size(), 1u);
        const fake::DrawRecord& d = Draws()[0];
        const ScreenPoint centre = QuadCentre(d);
        EXPECT_NEAR(centre.x, 100 + 3 * 1 + 5, 1e-3);
        EXPECT_NEAR(centre.y, 200 + 3 * -2 + 7, 1e-3);
        const double ex = d.vertices[1].x - d.vertices[0].x, ey = d.vertices[1].y - d.vertices[0].y;
        EXPECT_NEAR(std::hypot(ex, ey), c.edge, 1e-3);
        EXPECT_NEAR(std::atan2(ey, ex), angle > 3.14159265 ? angle - 2 * 3.14159265358979 : angle, 1e-4);
        for (const fake::DrawVertex& v : d.vertices)
            EXPECT_EQ(v.diffuse, c.colour);
        EXPECT_FLOAT_EQ(d.vertices[0].u, c.u0);
        EXPECT_FLOAT_EQ(d.vertices[0].v, c.v0);
        EXPECT_FLOAT_EQ(d.vertices[2].u, c.u1);
        EXPECT_FLOAT_EQ(d.vertices[2].v, c.v1);
        EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], c.destBlend);
    }
}

TEST_F(ParticleTest, DeadParticlesAndParticlesWithoutAnImageAreNotDrawn)
{
    SeedRandom(5);
    ASSERT_EQ(ParticleSpawn(7, 320, 240, 0, 0, 0, 0, 0), 0);
    Particle* p = particleGroups[0].particles;
    p[0].imageSlot = 0;
    p[1].alive = 0;
    ClearDraws();
    ParticleDrawAll(0, 0, 0, 0, 0);
    EXPECT_EQ(Draws().size(), 13u);
}

// Positions follow the closed form a/2 t^2 + v t + p0: a fountain spark after
// ten updates (age 9) is where its velocity and gravity put it.
TEST_F(ParticleTest, PositionFollowsVelocityAndAccelerationFromTheStart)
{
    SeedRandom(8);
    ASSERT_EQ(ParticleSpawn(5, 300, 100, 0, 0, 0, 0, 0), 0);
    const Particle& p = particleGroups[0].particles[2];
    const double vx = p.velocity[0], vy = p.velocity[1], spin = p.spin[2], angle = p.startRotation[2];
    for (int f = 0; f < 10; ++f)
        ParticleUpdateAll();
    EXPECT_NEAR(p.position[0], 300 + vx * 9, 1e-3);
    EXPECT_NEAR(p.position[1], 100 + vy * 9 + 0.3 / 2 * 81, 1e-3);
    EXPECT_NEAR(p.rotation[2], angle + spin * 9, 1e-5);
    EXPECT_NEAR(p.scale[0], 0.5 + 0.05 * 9, 1e-5);
    EXPECT_EQ(p.age, 10u);
}

} // namespace
