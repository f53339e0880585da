// The game's scene table. Scenes join it as they are built.
#include "play/scenes.h"

#include "play/loading_scene.h"

const SceneRow kGameScenes[] = {
    {SceneLoading, LoadingInit, LoadingFrame, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};
