// The loading scene: loads every image and defines the fonts in its init, then
// hands over to the maker logo in its first frame.
#pragma once

void LoadingInit();
void LoadingFrame();
