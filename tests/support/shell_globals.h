// The shell's globals as a fresh process has them, for tests that run the game
// (or parts of it) several times in one process.
#pragma once

#include "gfx/graphic.h"
#include "gfx/logs.h"
#include "play/game_state.h"
#include "play/ranking.h"
#include "shell/frame.h"
#include "shell/main.h"
#include "shell/pause.h"
#include "shell/scene.h"

inline void ResetShellGlobals()
{
    InfoLogClose();
    graphic = GraphicState{};
    quitRequested = 0;
    fullScreenAtStart = 0;
    textureSavingMode = 0;
    mainWindow = nullptr;
    frameIntervalMs = 16;
    targetFps = 60;
    lastFrameTime = 0;
    elapsedMs = 0;
    paceAlternate = 0;
    fpsSampleIndex = 0;
    shownFps = 0;
    captionText[0] = '\0';
    ResetAll();
    rankingTable = RankingDefaultTable();
    SceneSetTable(nullptr);
    switchRequested = 0;
    sceneRunning = 0;
    PauseReset();
}
