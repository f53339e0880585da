// The stage rules' fixture and the readers of the effect tables.
#include "play_fixture.h"

#include <filesystem>
#include <fstream>

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "fake_input_audio.h"
#include "fake_platform.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/player.h"
#include "play/random.h"
#include "shell/main.h"
#include "sound/sound.h"

// Bursts sorts each particle group in use by its count, its first particle's image slot and its
// blend mode, and returns them in slot order. A group whose particles pointer is null is a free
// slot and is skipped. A group that fits none of the three patterns is kept with shape 0.
std::vector<Burst> Bursts()
{
    std::vector<Burst> bursts;
    for (const ParticleGroup& g : particleGroups) {
        if (g.particles == nullptr)
            continue;
        // Only the first particle is read, so only its image slot and blend mode take part in the
        // match.
        const Particle& p = g.particles[0];
        int shape = 0;
        if (g.count == 1 && p.imageSlot == 7)
            shape = 6; // the hit flash
        else if (g.count == 15 && p.imageSlot == 391 && p.blendMode == 0)
            shape = 7; // debris
        else if (g.count == 30 && p.imageSlot == 391 && p.blendMode == 1)
            shape = 8; // the player's burst
        bursts.push_back({shape, g.origin[0], g.origin[1], g.origin[2], g.sortKey});
    }
    return bursts;
}

std::vector<ShownText> Texts()
{
    std::vector<ShownText> texts;
    for (const FloatingText& t : floatingTexts) {
        // Only texts whose active flag is exactly 1 are returned, in table order.
        if (t.active == 1)
            texts.push_back({t.x, t.y, t.text, t.font});
    }
    return texts;
}

// Each call starts a fresh Lcg from seed, so a generator's state is never shared between calls.
std::vector<int> Lcg::Draws(uint32_t seed, int n)
{
    Lcg g(seed);
    std::vector<int> d;
    for (int k = 0; k < n; ++k)
        d.push_back(g.Next());
    return d;
}

// The tests compare this with randomState after SeedRandom(seed) and a game update, so that one
// draw too many or too few shows up.
uint32_t Lcg::StateAfter(uint32_t seed, int n)
{
    Lcg g(seed);
    for (int k = 0; k < n; ++k)
        g.Next();
    return g.State();
}

// Seeds are tried from 1 upward, and the first one whose values satisfy want is returned. If want
// can never hold, the loop never ends.
uint32_t Lcg::FindSeed(int lookahead, const std::function<bool(const std::vector<int>&)>& want)
{
    for (uint32_t seed = 1;; ++seed) {
        if (want(Draws(seed, lookahead)))
            return seed;
    }
}

void PlayRules::SetUp()
{
    ASSERT_TRUE(dir_.Enter("qz_play"));
    // The folder is made inside the work directory entered just above.
    std::filesystem::create_directories("sound");
    // The fake loader only needs the files to exist.
    for (const char* name : {"pshot.wav", "hit.wav", "1up.wav", "down.wav", "phit.wav"})
        std::ofstream(std::string("sound/") + name, std::ios::binary) << "RIFF";
    fake::Reset();
    fake::ResetInputAudio();
    sound_ = new CSound(reinterpret_cast<HWND>(uintptr_t{1}));
    // An ASSERT in SetUp ends the test here. The sound checks in the tests need a CSound that
    // really plays.
    ASSERT_FALSE(sound_->IsSilent());
    // Game code reaches the fixture's CSound through this global. TearDown clears it before
    // deleting the object.
    soundEffects = sound_;
    ParticleClearAll();
    FloatingTextClearAll();
    ResetAll();
    StageSetup();
    // Each test starts from seed 1, so tests that draw without choosing a seed still behave the
    // same on every run.
    SeedRandom(1);
}

void PlayRules::TearDown()
{
    // The global is cleared before the delete, so it never points at a freed CSound.
    soundEffects = nullptr;
    delete sound_;
    sound_ = nullptr;
    ParticleClearAll();
    FloatingTextClearAll();
    dir_.Leave();
}

std::vector<std::string> PlayRules::Sounds()
{
    std::vector<std::string> names;
    for (const fake::SoundStart& s : fake::SoundsStarted())
        names.push_back(std::filesystem::path(s.file).filename().string());
    return names;
}

void PlayRules::EmptyField(int level)
{
    // The level is set before StageSetup so that the stage is built for it. The enemies that
    // StageSetup makes are then wiped.
    gameState.level = level;
    StageSetup();
    for (Enemy& e : enemies)
        e = Enemy{};
}

void PlayRules::PlaceEnemy(int i, float x, float y)
{
    // The slot is reset first, so counter, dying and velocity all start from Enemy{} values and
    // only alive, position and texture are set.
    enemies[i] = Enemy{};
    enemies[i].alive = 1;
    enemies[i].x = x;
    enemies[i].y = y;
    enemies[i].textureId = 6;
}
