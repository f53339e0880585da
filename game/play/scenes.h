// The game's scene table: every scene's callbacks, by identifier.
#pragma once

#include "shell/scene.h"

// Ends with a row whose id is 0.
extern const SceneRow kGameScenes[];
