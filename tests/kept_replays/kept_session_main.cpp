// kept_session SCRIPT FOLDER [pause FRAME]... [away FRAME]...: plays a run of
// several games on the test backend with the keys of SCRIPT, keeping each
// finished game in FOLDER as the real game does, and prints one line per game
// as the run itself saw it:
//   game N score S stage L start F over G
// (F and G are the run's frames of the game's first stage frame and of its
// game-over screen). "pause FRAME" presses Escape at that drawn frame of a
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: kept_session SCRIPT FOLDER [pause FRAME]... [away FRAME]...\n");
        return 2;
    }
    InputScript script;
    std::string error;
    if (!script.Load(argv[1], &error)) {
        fprintf(stderr, "kept_session: %s\n", error.c_str());
        return 2;
    }
    std::set<uint32_t> pauses, aways;
    for (int i = 3; i + 1 < argc; i += 2)
        (strcmp(argv[i], "pause") == 0 ? pauses : aways).insert(static_cast<uint32_t>(atoi(argv[i + 1])));
    uint32_t lastKeyFrame = 0;
    for (const ScriptSpan& s : script.Spans())
        if (s.keys != 0 && s.to > lastKeyFrame)
            lastKeyFrame = s.to;

    qzplat::ReplayKeeper keeper(GameProgressNow, GameRankingResults, argv[2]);
    keeper.SetClock(FakeClock);
    keeper.OnKept([](const std::string& path) {
        printf("kept %s\n", path.c_str());
        fakeTime += 1;
    });

    fake::Reset();
    fake::ResetInputAudio();
    fake::config().recordDraws = false;
    uint32_t frame = 1, games = 0, start = 0;
    GamePhase last = GamePhase::Elsewhere;
    script.FillKeyboard(frame, fake::Input().keys);
    fake::config().onPresent = [&] {
        keeper.Frame(frame, ScriptKeysOfKeyboard(fake::Input().keys));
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
        ++frame;
        script.FillKeyboard(frame, fake::Input().keys);
        fake::Calls().clear();
        if (frame > lastKeyFrame && p.phase != GamePhase::InPlay)
            quitRequested = 1;
    };
    char commandLine[] = "";
    const int result = WinMain(nullptr, nullptr, commandLine, 1);
    printf("frames %u games %u\n", frame - 1, games);
    return result;
}
