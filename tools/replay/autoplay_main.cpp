// quilzold-autoplay OUT.txt [SEED]: a simple player that runs the game on the
// fake backend and writes the keys it held as an input script. It skips the
// logo, starts a game, walks under the lowest enemy and throws, and after the
// game over enters the result, leaves the ranking and quits from the title.
// Its scripts feed replay references, tests of the real program and benchmarks.
#include <cstdio>
#include <cstdlib>

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "input_script.h"
#include "play/enemies.h"
#include "play/player.h"
#include "play/title_scene.h"
#include "shell/main.h"
#include "shell/scene.h"

namespace {

enum Key { kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kZ = 16 };

// Taps alternate pressed and released frames so every press is a new one.
uint8_t Tap(uint32_t frame, uint8_t key)
{
    return frame % 2 == 0 ? key : 0;
}

uint8_t StageKeys(uint32_t frame, uint32_t seed)
{
    if (!player.alive || player.dying)
        return 0;
    // The lowest enemy that is not already dying; ties to the lower slot.
    int target = -1;
    for (int i = 0; i < kEnemySlots; ++i) {
        const Enemy& e = enemies[i];
        if (e.alive && !e.dying && (target < 0 || e.y > enemies[target].y))
            target = i;
    }
    // A bullet coming down near the hit area: step away from it first.
    const float centre = player.x + 32;
    for (const Bullet& b : bullets) {
        if (!b.active || b.y < player.y - 110 || b.y > player.y + 42)
            continue;
        if (b.x > player.x - 10 && b.x < player.x + 73)
            return b.x < centre ? kRight : kLeft;
    }
    if (target < 0)
        return 0;
    // The shot leaves at player x + 48 and hits within 48 pixels; aim a
    // little off centre, varied by the seed, so games differ.
    const float wanted = enemies[target].x - 48 + static_cast<float>(static_cast<int>(seed % 17) - 8);
    uint8_t keys = 0;
    if (player.x < wanted - 6)
        keys |= kRight;
    else if (player.x > wanted + 6)
        keys |= kLeft;
    if (CountActiveShots() == 0 && !player.shooting && std::abs(player.x - wanted) < 24)
        keys |= Tap(frame, kZ);
    return keys;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: quilzold-autoplay OUT.txt [SEED]\n");
        return 2;
    }
    const uint32_t seed = argc == 3 ? static_cast<uint32_t>(strtoul(argv[2], nullptr, 10)) : 0;
    InputRecorder recorder;
    if (!recorder.Open(argv[1])) {
        fprintf(stderr, "quilzold-autoplay: cannot write %s\n", argv[1]);
        return 2;
    }
    fake::Reset();
    fake::ResetInputAudio();
    fake::config().recordDraws = false;
    uint32_t frame = 1;
    bool choseQuit = false;
    fake::config().onPresent = [&] {
        // The keys of the frame just drawn are what the game read.
        recorder.Frame(frame, ScriptKeysOfKeyboard(fake::Input().keys));
        ++frame;
        uint8_t keys = 0;
        switch (currentScene) {
        case SceneLogo:
            keys = frame > 10 ? Tap(frame, kZ) : 0;
            break;
        case SceneTitle:
            // The first visit starts a game; back from the ranking, quit.
            if (!choseQuit && menuCursor == 0 && frame < 1000)
                keys = Tap(frame, kZ);
            else if (menuCursor < 3) {
                choseQuit = true;
                keys = Tap(frame, kDown);
            } else {
                keys = Tap(frame, kZ);
            }
            break;
        case SceneStage:
            keys = StageKeys(frame, seed);
            break;
        case SceneGameOver:
        case SceneRanking:
        case SceneEnding:
            keys = frame % 60 == 0 ? kZ : 0;
            break;
        default:
            break;
        }
        for (int k = 0; k < kScriptKeys; ++k)
            fake::Input().keys[kScriptKeyCodes[k]] = (keys >> k) & 1 ? 0x80 : 0;
        fake::Calls().clear();
        if (frame > 200000)
            quitRequested = 1;
    };
    char commandLine[] = "";
    const int result = WinMain(nullptr, nullptr, commandLine, 1);
    recorder.Close();
    fprintf(stderr, "quilzold-autoplay: %u frames\n", frame - 1);
    return result;
}
