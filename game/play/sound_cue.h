// One-shot sound effects of the scenes and the game rules.
#pragma once

// Plays file (e.g. "sound\\hit.wav") once over whatever already sounds; nothing
// happens when the sound-effect player could not be made.
void SoundCue(const char* file);
