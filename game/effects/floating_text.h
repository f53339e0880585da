// Rising score texts: 16 slots, each drifting up and fading out over 40 frames.
#pragma once

void FloatingTextSpawn(float x, float y, const char* text, int font);
void FloatingTextUpdateAll();
void FloatingTextDrawAll();
void FloatingTextClearAll();
