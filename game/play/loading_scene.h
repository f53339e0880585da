// The loading scene: loads every image and defines the fonts in its init, then
// hands over to the maker logo in its first frame.
#pragma once

// Names every picture of the loading scene and of the logo after it to the
// prefetch worker, so they decode while the window and the device come up.
void LoadingPrefetchImages();
void LoadingInit();
void LoadingFrame();
