// Player volumes on SDL2_mixer: the effects through the mixer's master level
// of all channels (also those added later), the music through its own level,
// which the mixer keeps for every track started afterwards.
#include "sdl_volume.h"

#include <SDL_mixer.h>

#include "options.h"

namespace sdlplat {

namespace {

int PercentToMixer(int percent)
{
    return (percent * MIX_MAX_VOLUME + 50) / 100;
}

} // namespace

void AudioApplyPlayerVolumes()
{
    Options options;
    OptionsRead(kOptionsIniName, &options);
    Mix_MasterVolume(PercentToMixer(options.effectsVolume));
    Mix_VolumeMusic(PercentToMixer(options.musicVolume));
}

} // namespace sdlplat
