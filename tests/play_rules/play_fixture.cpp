// The stage rules' fixture, and the recording wrappers of the effect calls.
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

namespace {

std::vector<ParticleCall> particleCalls;
std::vector<TextCall> textCalls;

} // namespace

std::vector<ParticleCall>& ParticleCalls() { return particleCalls; }
std::vector<TextCall>& TextCalls() { return textCalls; }

// The linker sends the game's calls of ParticleSpawn and FloatingTextSpawn here
// (--wrap in CMakeLists.txt); they are recorded and passed on unchanged, so the
// effects and their random draws happen as in the game.
extern "C" {
int __real__Z13ParticleSpawniffffffi(int shape, float x, float y, float z, float vx, float vy, float vz, int sortKey);
int __wrap__Z13ParticleSpawniffffffi(int shape, float x, float y, float z, float vx, float vy, float vz, int sortKey)
{
    particleCalls.push_back({shape, x, y, z, vx, vy, vz, sortKey});
    return __real__Z13ParticleSpawniffffffi(shape, x, y, z, vx, vy, vz, sortKey);
}
void __real__Z17FloatingTextSpawnffPKci(float x, float y, const char* text, int font);
void __wrap__Z17FloatingTextSpawnffPKci(float x, float y, const char* text, int font)
{
    textCalls.push_back({x, y, text, font});
    __real__Z17FloatingTextSpawnffPKci(x, y, text, font);
}
}

std::vector<int> Lcg::Draws(uint32_t seed, int n)
{
    Lcg g(seed);
    std::vector<int> d;
    for (int k = 0; k < n; ++k)
        d.push_back(g.Next());
    return d;
}

uint32_t Lcg::StateAfter(uint32_t seed, int n)
{
    Lcg g(seed);
    for (int k = 0; k < n; ++k)
        g.Next();
    return g.State();
}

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
    std::filesystem::create_directories("sound");
    // The fake loader only needs the files to exist.
    for (const char* name : {"pshot.wav", "hit.wav", "1up.wav", "down.wav", "phit.wav"})
        std::ofstream(std::string("sound/") + name, std::ios::binary) << "RIFF";
    fake::Reset();
    fake::ResetInputAudio();
    sound_ = new CSound(reinterpret_cast<HWND>(uintptr_t{1}));
    ASSERT_FALSE(sound_->IsSilent());
    soundEffects = sound_;
    ParticleClearAll();
    FloatingTextClearAll();
    particleCalls.clear();
    textCalls.clear();
    ResetAll();
    StageSetup();
    SeedRandom(1);
}

void PlayRules::TearDown()
{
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
    gameState.level = level;
    StageSetup();
    for (Enemy& e : enemies)
        e = Enemy{};
}

void PlayRules::PlaceEnemy(int i, float x, float y)
{
    enemies[i] = Enemy{};
    enemies[i].alive = 1;
    enemies[i].x = x;
    enemies[i].y = y;
    enemies[i].textureId = 6;
}
