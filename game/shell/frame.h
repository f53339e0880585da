// The frame tick: starts a new scene, paces frames from the millisecond clock,
// recovers a lost device, draws, presents, measures the frame rate and carries
// out a requested scene switch.
#pragma once

#include <cstdint>

extern uint32_t frameIntervalMs;
extern uint32_t targetFps;
extern uint32_t lastFrameTime;
extern uint32_t elapsedMs;
extern int paceAlternate;
extern float fpsSamples[60];
extern uint32_t fpsSampleIndex;
extern float shownFps;
extern char captionText[128];

void FrameTick();
// Resets the lost device with the stored parameters; a failed reset ends the
// process (the ranking is saved first).
void FrameRecoverDevice();
// 60: normal pacing (16/17 ms); 0: unthrottled.
void SetFramePacing(int mode);
void BeginTimerResolution();
void EndTimerResolution();
