// The player's music and effects volumes (options.ini) applied to the mixer.
#pragma once

namespace sdlplat {

// Reads options.ini of the working directory and sets the mixer's music and
// effects levels from it (0 silent, 100 as mixed). Called where the mixer
// opens, which happens once at start-up; a missing or damaged file means full
// volume, as designed.
void AudioApplyPlayerVolumes();

} // namespace sdlplat
