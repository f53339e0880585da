// An addition to the designed interfaces: the one choice the game itself
// offers that outlives a run, the hero's hit box shown (the title's item and
// F3). The real backends keep it in options.ini beside the player's other
// settings; the test backend keeps it in memory.
#pragma once

// The choice as kept, read when asked (off when nothing is kept).
bool PlayerOptionHitBox();
// Keeps the choice at once, so a run that is killed later still has it.
void PlayerOptionSetHitBox(bool on);
