// What the SDL backend's audio files share: one mixer device opened on first
// use and closed with its last user, the mix bus, and the objects
// CoCreateInstance makes.
#pragma once

#include <cstdint>
#include <string>

#include "dshow.h"

namespace sdlplat {

// Opens the audio subsystem and the mixer on the first call; false (and
// nothing held) when no device can be opened. Each success wants AudioRelease.
bool AudioAcquire();
void AudioRelease();
bool AudioIsOpen();

// Master levels of the mix, 0 (silent) to 100 (as designed, the default):
// the mixer's music level (Mix_VolumeMusic), which scales the music hook, and
// its master level (Mix_MasterVolume) over every effect channel. They apply at
// once, to what is already playing too; set them while the device is open.
void AudioSetMusicVolume(int percent);
void AudioSetEffectsVolume(int percent);
int AudioMusicVolume();
int AudioEffectsVolume();

// The music player's part of the mix (sdl_music.cpp): adds the current
// track's next frames, scaled by gain, to out. Called on the audio thread.
void MusicRender(int16_t* out, int frames, int channels, float gain);
// Whether a track is being heard (not stopped, not played out).
bool MusicIsPlaying();

IUnknown* NewPerformance();
IUnknown* NewLoader();
IUnknown* NewFilterGraph();

} // namespace sdlplat
