// kept_session SEED GAMES FOLDER [pause FRAME]... [away FRAME]...: plays a run
// of GAMES games on the test backend, keeping each finished game in FOLDER as
// the real game does, and prints one line per game as the run itself saw it:
//   game N score S stage L start F over G
// (F and G are the run's frames of the game's first stage frame and of its
// game-over screen). The player is a restless one of its own (SEED varies
// it): it walks to places it draws at random and throws whenever it can, so
// its games are short and each unlike the others. It also waits a varying
// while on the title and the ranking, so the games start at frames that differ. "pause FRAME" presses Escape at that drawn frame of a
// stage and P a while later; "away FRAME" takes the window's focus away
// there and gives it back, then P: neither may move the recording.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "fake_input_audio.h"
#include "fake_platform.h"
#include "game_progress.h"
#include "input_script.h"
#include "replay_keeper.h"
#include "play/player.h"
#include "play/title_scene.h"
#include "shell/main.h"
#include "shell/scene.h"

namespace {

// One second per game, so each file gets its own name and date.
time_t fakeTime = 1800000000;
time_t FakeClock(time_t* out)
{
    if (out != nullptr)
        *out = fakeTime;
    return fakeTime;
}

bool menuCursorAtQuit()
{
    return menuCursor == 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: kept_session SEED GAMES FOLDER [pause FRAME]... [away FRAME]...\n");
        return 2;
    }
    uint32_t rng = static_cast<uint32_t>(strtoul(argv[1], nullptr, 10)) * 2654435761u + 1u;
    const auto next = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    const uint32_t wanted = static_cast<uint32_t>(strtoul(argv[2], nullptr, 10));
    std::set<uint32_t> pauses, aways;
    for (int i = 4; i + 1 < argc; i += 2)
        (strcmp(argv[i], "pause") == 0 ? pauses : aways).insert(static_cast<uint32_t>(atoi(argv[i + 1])));

    qzplat::ReplayKeeper keeper(GameProgressNow, GameRankingResults, argv[3]);
    keeper.SetClock(FakeClock);
    keeper.OnKept([](const std::string& path) {
        printf("kept %s\n", path.c_str());
        fakeTime += 1;
    });

    fake::Reset();
    fake::ResetInputAudio();
    fake::config().recordDraws = false;
    uint32_t frame = 1, games = 0, start = 0, waitUntil = 0;
    float target = 201;
    GamePhase last = GamePhase::Elsewhere;
    int lastScene = 0;
    fake::config().onPresent = [&] {
        keeper.Frame(frame, ScriptKeysOfKeyboard(fake::Input().keys));
        // Pictures of a pause shown since the last frame: no game frames.
        if (const int paused = fake::CountCalls("Present pause"); paused > 0)
            printf("paused before frame %u: %d pictures\n", frame, paused);
        const GameProgress p = GameProgressNow();
        if (p.phase == GamePhase::InPlay && last != GamePhase::InPlay)
            start = frame;
        if (p.phase == GamePhase::Over && last != GamePhase::Over && start != 0) {
            games += 1;
            printf("game %u score %u stage %d start %u over %u\n", games, p.score, p.stage, start, frame);
            start = 0;
        }
        last = p.phase;
        if (currentScene == SceneStage && pauses.count(frame) != 0) {
            fake::PostAt(fake::Now(), WM_KEYDOWN, VK_ESCAPE);
            fake::PostAt(fake::Now() + 700, WM_KEYDOWN, 'P');
        }
        if (currentScene == SceneStage && aways.count(frame) != 0) {
            fake::PostAt(fake::Now(), WM_ACTIVATE, MAKELPARAM(WA_INACTIVE, 0));
            fake::PostAt(fake::Now() + 500, WM_ACTIVATE, MAKELPARAM(WA_ACTIVE, 0));
            fake::PostAt(fake::Now() + 900, WM_KEYDOWN, 'P');
        }
        if (currentScene != lastScene)
            waitUntil = frame + 10 + next() % 50;
        lastScene = currentScene;
        ++frame;
        // The keys of the next frame: left 1, right 2, z 16.
        unsigned keys = 0;
        const bool tap = frame % 2 == 0;
        switch (currentScene) {
        case SceneLogo:
        case SceneGameOver:
        case SceneRanking:
        case SceneEnding:
            keys = frame > waitUntil && tap ? 16 : 0;
            break;
        case SceneTitle:
            // Start the next game; when enough were played, down to the quit item.
            if (games < wanted)
                keys = frame > waitUntil && tap ? 16 : 0;
            else if (menuCursorAtQuit())
                keys = tap ? 16 : 0;
            else
                keys = tap ? 8 : 0;
            break;
        case SceneStage:
            if (next() % 90 == 0)
                target = static_cast<float>(next() % 460) - 30;
            if (player.x < target - 3)
                keys = 2;
            else if (player.x > target + 3)
                keys = 1;
            if (tap && next() % 3 == 0)
                keys |= 16;
            break;
        default:
            break;
        }
        KeyboardOfScriptKeys(keys, fake::Input().keys);
        fake::Calls().clear();
        if (frame > 2000000)
            quitRequested = 1;
    };
    char commandLine[] = "";
    const int result = WinMain(nullptr, nullptr, commandLine, 1);
    printf("frames %u games %u\n", frame - 1, games);
    return result;
}
