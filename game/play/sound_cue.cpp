// One-shot sound effects through the game's one CSound.
#include "play/sound_cue.h"

#include "shell/main.h"
#include "sound/sound.h"

void SoundCue(const char* file)
{
    if (soundEffects != nullptr)
        soundEffects->SoundPlayWavMulti(file, 1);
}
