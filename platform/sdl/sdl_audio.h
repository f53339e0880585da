// What the SDL backend's audio files share: one mixer device opened on first
// use and closed with its last user, and the objects CoCreateInstance makes.
#pragma once

#include <string>

#include "dshow.h"

namespace sdlplat {

// Opens the audio subsystem and the mixer on the first call; false (and
// nothing held) when no device can be opened. Each success wants AudioRelease.
bool AudioAcquire();
void AudioRelease();
bool AudioIsOpen();

IUnknown* NewPerformance();
IUnknown* NewLoader();
IUnknown* NewFilterGraph();

} // namespace sdlplat
