// The game test fixture.
#include "game_fixture.h"
#include "shell_globals.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "dinput8.h"
#include "effects/particles.h"
#include "gfx/graphic.h"
#include "gfx/logs.h"
#include "play/game_state.h"
#include "play/ranking.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "shell/frame.h"
#include "shell/main.h"
#include "shell/scene.h"

// Each test gets its own working folder, with the distribution's image, sound and music folders
// linked in by relative name so the game finds its files there. The fake platform and fake
// input/audio are reset before the shell globals.
void GameTest::SetUp()
{
    ASSERT_TRUE(dir_.Enter("qz_play"));
    for (const char* folder : {"image", "sound", "music"})
        std::filesystem::create_directory_symlink(std::string(QZ_DIST_DIR) + "/" + folder, folder);
    fake::Reset();
    fake::ResetInputAudio();
    // These tests follow the game's state, not its pixels; rasterising every
    // full-screen picture would make each run minutes long.
    fake::config().recordDraws = false;
    ResetShellGlobals();
}

void GameTest::TearDown()
{
    // RunGame's hook captures a local of that call by reference, so it is dropped here as well, so
    // that no later present can reach it.
    fake::config().onPresent = nullptr;
    InfoLogClose();
    dir_.Leave();
}

int GameTest::RunGame(std::function<void(int frame)> afterFrame, DWORD limitMs)
{
    int frame = 0;
    // The counter lives on this call's stack and the hook captures it by reference, so the hook
    // must be cleared before the function returns.
    fake::config().onPresent = [&] {
        ++frame;
        if (afterFrame)
            afterFrame(frame);
    };
    // The limit is absolute: with a fake time of 1000 and the default 60000 ms, the run stops at
    // 61000.
    fake::SetTimeLimit(fake::Now() + limitMs);
    // WinMain takes a non-const char*, so the empty command line is a writable array.
    char cmd[] = "";
    int result;
    try {
        result = WinMain(nullptr, nullptr, cmd, 1);
    } catch (const fake::ProcessExit& e) {
        // The fake throws ProcessExit on a fatal exit, and its code is returned as WinMain's
        // result.
        exitedFatally = true;
        result = static_cast<int>(e.code);
        // A fatal exit skips the shutdown: give back the textures and bursts
        // it would have, before the fake device they belong to is reset.
        ReleaseImagePool();
        ReleaseLargeImages();
        ParticleClearAll();
    }
    fake::config().onPresent = nullptr;
    return result;
}

void GameTest::HoldKeys(std::initializer_list<int> diks)
{
    // There are 256 DirectInput-style slots, and 0x80 marks a held key.
    BYTE* keys = fake::Input().keys;
    std::fill(keys, keys + 256, 0);
    for (int k : diks)
        keys[k] = 0x80;
}

std::string GameTest::ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void GameTest::WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

bool GameTest::FileExists(const std::string& name)
{
    // F_OK tests only that the file exists, not that it can be read.
    return access(name.c_str(), F_OK) == 0;
}

std::vector<std::string> GameTest::ErrorLines()
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(kErrorLogName));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> GameTest::SoundNames()
{
    std::vector<std::string> names;
    for (const fake::SoundStart& s : fake::SoundsStarted()) {
        // "/dist/sound/1up.wav" becomes "sound/1up.wav", since substr(at + 1) drops only the
        // leading slash. A path without "/sound/" is kept whole.
        const size_t at = s.file.rfind("/sound/");
        names.push_back(at == std::string::npos ? s.file : s.file.substr(at + 1));
    }
    return names;
}

int SceneLog::FirstFrameOf(int id) const
{
    // scenes[0] is frame 1, hence the +1, so 0 can mean the scene never appeared.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == id)
            return static_cast<int>(i) + 1;
    return 0;
}
