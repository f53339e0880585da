// Frame pacing. At 60 frames per second a windowed game alternates 17 and 16 ms
// between frames (about 60.6 per second); a full-screen display at exactly 60 Hz
// waits 16 ms and lets the presentation keep the pace.
#include "shell/frame.h"

#include <cstdio>

#include "gfx/graphic.h"
#include "gfx/logs.h"
#include "play/ranking.h"
#include "shell/main.h"
#include "shell/pause.h"
#include "shell/scene.h"
#include "win32.h"

uint32_t frameIntervalMs;
uint32_t targetFps;
uint32_t lastFrameTime;
uint32_t elapsedMs;
int paceAlternate;
float fpsSamples[60];
uint32_t fpsSampleIndex;
float shownFps;
char captionText[128];

// After a lost device or a failed present. A reset that fails is fatal: the
// message goes to error.log and to stderr (no box is shown for it) and the
// process ends, but not before the ranking is saved, so a high score set in
// this run survives the lost display.
void FrameRecoverDevice()
{
    if (FAILED(graphic.device->Reset(&graphic.presentParams))) {
        static const char kMessage[] = "デバイスロストから復帰できません";
        ErrorLogPrint("%s", kMessage);
        fprintf(stderr, "quilzold: %s\n", kMessage);
        RankingSaveOnFatalExit();
        ExitProcess(kFatalExitCode);
    }
    GraphicAfterReset();
}

namespace {

void MeasureFrameRate()
{
    if (elapsedMs == 0)
        elapsedMs = 1;
    // targetFps never exceeds the sample table (SetFramePacing sets only 60).
    fpsSamples[fpsSampleIndex] = 1000.0f / static_cast<float>(elapsedMs);
    fpsSampleIndex += 1;
    if (fpsSampleIndex > targetFps)
        fpsSampleIndex = 0;
    if (fpsSampleIndex == targetFps) {
        float sum = 0.0f;
        for (uint32_t i = 0; i < targetFps; ++i)
            sum += fpsSamples[i];
        const float average = sum / static_cast<float>(targetFps);
        shownFps = average - 0.4f;
        snprintf(captionText, sizeof captionText, "%s FPS%2.0f/%d", kWindowTitle, average - 0.4f,
                 static_cast<int>(targetFps));
        fpsSampleIndex = 0;
        if (!graphic.isFullscreen)
            SetWindowTextA(mainWindow, captionText);
    }
}

} // namespace

void FrameTick()
{
    if (graphic.device == nullptr)
        return;
    if (!IsSceneRunning()) {
        onInit();
        MarkSceneRunning();
    }

    const uint32_t now = timeGetTime();
    // A paused game draws no frame of its own.
    if (PauseTick(now))
        return;
    if (lastFrameTime == 0) {
        elapsedMs = 0;
        lastFrameTime = now;
        return;
    }
    elapsedMs = now - lastFrameTime;

    if (targetFps == 60 && paceAlternate == 0 && graphic.presentParams.FullScreen_RefreshRateInHz != 60) {
        if (elapsedMs < frameIntervalMs + 1)
            return;
        paceAlternate = 1;
    } else {
        if (elapsedMs < frameIntervalMs)
            return;
        paceAlternate = 0;
    }
    // The next interval counts from the start of this frame: late frames are
    // not caught up.
    lastFrameTime = now;

    const HRESULT level = graphic.device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST)
        return;
    if (level == D3DERR_DEVICENOTRESET)
        FrameRecoverDevice();

    if (SUCCEEDED(graphic.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0))) {
        graphic.device->BeginScene();
        onFrame();
        MeasureFrameRate();
        graphic.device->EndScene();
    }

    if (FAILED(graphic.device->Present(nullptr, nullptr, nullptr, nullptr)))
        FrameRecoverDevice();

    if (IsSwitchRequested()) {
        onEnd();
        InstallScene();
    }
}

void SetFramePacing(int mode)
{
    if (mode == 60) {
        frameIntervalMs = 16;
        targetFps = 60;
    } else if (mode == 0) {
        frameIntervalMs = 0;
        targetFps = 60;
    }
}

namespace {
TIMECAPS timerCaps;
}

void BeginTimerResolution()
{
    timeGetDevCaps(&timerCaps, sizeof timerCaps);
    timeBeginPeriod(timerCaps.wPeriodMin);
}

void EndTimerResolution()
{
    timeGetDevCaps(&timerCaps, sizeof timerCaps);
    timeEndPeriod(timerCaps.wPeriodMin);
}
