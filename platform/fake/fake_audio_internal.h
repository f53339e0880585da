// What the fake input and audio files share besides the test API.
#pragma once

#include "fake_input_audio.h"

namespace fake {

void ResetInputState();
void ResetMusicState();
// Live performance, loader, segment and audio-path objects.
int LiveEffectObjects();
// Creates the audio objects CoCreateInstance hands out (null for other classes).
IUnknown* NewPerformance();
IUnknown* NewLoader();
IUnknown* NewFilterGraph();

} // namespace fake
