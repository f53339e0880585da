// Placeholder until the floating texts land.
#include "effects/floating_text.h"

void FloatingTextSpawn(float, float, const char*, int) {}
void FloatingTextUpdateAll() {}
void FloatingTextDrawAll() {}
void FloatingTextClearAll() {}
