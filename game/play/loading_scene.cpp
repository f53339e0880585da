// The loading scene. Until the images and the later scenes exist it loads
// nothing and stays, so the shell shows black frames.
#include "play/loading_scene.h"

void LoadingInit() {}

void LoadingFrame() {}
