// The verifier child: the game on the test backend, fed a recording's keys
// frame by frame exactly as the replay tool feeds them, watched for the first
// game over.
#include "replay_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "fake_platform.h"
#include "input_script.h"
#include "play/game_state.h"
#include "shell/main.h"
#include "shell/scene.h"

namespace rankd {
namespace {

bool GameInPlay(int scene)
{
    return scene == SceneStage || scene == SceneStageClear || scene == SceneEnding;
}

// "line 12: expected ..." as the parser says it: "unreadable line 12".
std::string ScriptError(const std::string& parserMessage)
{
    if (parserMessage.rfind("line ", 0) == 0) {
        const size_t colon = parserMessage.find(':');
        return "unreadable " + parserMessage.substr(0, colon) +
               (colon != std::string::npos ? " (" + parserMessage.substr(colon + 2) + ")" : std::string());
    }
    return "unreadable recording: " + parserMessage;
}

} // namespace

ReplayResult ReplayToGameOver(const std::string& scriptText, uint32_t frameCap)
{
    ReplayResult result;
    InputScript script;
    std::string error;
    if (!script.Parse(scriptText, &error)) {
        result.error = ScriptError(error);
        return result;
    }
    uint32_t lastKeyFrame = 0;
    for (const ScriptSpan& span : script.Spans())
        if (span.keys != 0 && span.to > lastKeyFrame)
            lastKeyFrame = span.to;

    uint32_t lastFrame = 0;
    fake::RunScript(script, [&](uint32_t frame) {
        if (result.gameOver)
            return;
        lastFrame = frame;
        if (currentScene == SceneGameOver) {
            result.gameOver = true;
            result.score = gameState.score;
            result.stage = gameState.level;
            result.frames = frame;
            quitRequested = 1;
            return;
        }
        // Past the last key, a game in play still runs to its end (the player
        // has let go); without one, nothing more can happen.
        if (frame >= frameCap || (frame > lastKeyFrame && !GameInPlay(currentScene)))
            quitRequested = 1;
    });
    if (!result.gameOver)
        result.error = lastFrame >= frameCap
                           ? "no game over within " + std::to_string(frameCap) + " frames"
                           : "no game over within the recording";
    return result;
}

int VerifyChildMain(uint32_t frameCap, size_t maxBytes)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(0, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            printf("error reading the recording: %s\n", strerror(errno));
            return 0;
        }
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > maxBytes) {
            printf("error the recording is larger than %zu bytes\n", maxBytes);
            return 0;
        }
    }
    // The game writes nothing to standard output, but keep the one line
    // apart from anything a library might print.
    const int out = dup(1);
    FILE* result = out >= 0 ? fdopen(out, "w") : nullptr;
    if (result == nullptr)
        return 1;
    freopen("/dev/null", "w", stdout);
    const ReplayResult r = ReplayToGameOver(text, frameCap);
    if (r.gameOver)
        fprintf(result, "gameover %lld %lld %lld\n", static_cast<long long>(r.score), static_cast<long long>(r.stage),
                static_cast<long long>(r.frames));
    else
        fprintf(result, "error %s\n", r.error.c_str());
    fclose(result);
    return 0;
}

} // namespace rankd
