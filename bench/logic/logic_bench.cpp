// The game rules of one stage frame, without drawing, in the busiest state a
// stage can reach: forty enemies, every one of the 128 bullet slots in flight,
// all 128 particle groups alive (the largest burst, 30 particles each) and all
// 16 score texts. Everything is held in that state so each measured frame
// costs the same: the player is invincible, bullets hang still, one shot flies
// beside the field, particles and texts never expire.
#include <benchmark/benchmark.h>

#include <climits>

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/random.h"
#include "play/stage_scene.h"

namespace {

void MakeBusiestStage()
{
    ResetAll();
    gameState.level = 12;
    SeedRandom(12);
    StageSetup();
    shipAppeared = 1;
    player.invincible = 1;
    player.invincibleTimer = INT_MAX;
    for (int i = 0; i < kBulletSlots; ++i) {
        Bullet& b = bullets[i];
        b = Bullet{};
        b.active = 1;
        b.x = static_cast<float>(8 + (i % 32) * 16);
        b.y = static_cast<float>(40 + (i / 32) * 40);
    }
    ParticleClearAll();
    for (int g = 0; g < kParticleGroups; ++g) {
        const int slot = ParticleSpawn(8, static_cast<float>(g * 4), 200, 0, 0, 0, 0, 0);
        for (int p = 0; p < particleGroups[slot].count; ++p)
            particleGroups[slot].particles[p].lifetime = UINT_MAX;
    }
    FloatingTextClearAll();
    for (int t = 0; t < 16; ++t)
        FloatingTextSpawn(static_cast<float>(t * 30), 300, "170", 2);
}

void KeepBusy()
{
    for (FloatingText& t : floatingTexts)
        t.life = INT_MAX;
    // One shot always in flight, tested against every enemy and bullet each
    // frame, but off to the side so that it never hits and empties the field.
    shots[0].active = 1;
    shots[0].x = 600;
    shots[0].y = 400;
}

void BM_StageLogicBusiestFrame(benchmark::State& state)
{
    MakeBusiestStage();
    int frame = 0;
    for (auto _ : state) {
        // Walk left and right, as a player does.
        const int input = (frame / 60) % 2 == 0 ? 0x04 : 0x08;
        StageUpdate(input);
        KeepBusy();
        ++frame;
    }
    state.counters["enemies"] = CountAliveEnemies();
    state.counters["bullets"] = CountActiveBullets();
    int groups = 0;
    for (const ParticleGroup& g : particleGroups)
        groups += g.particles != nullptr ? 1 : 0;
    state.counters["particle_groups"] = groups;
    ParticleClearAll();
}
BENCHMARK(BM_StageLogicBusiestFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
