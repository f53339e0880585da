// Pictures read and decoded ahead of their loading, on a worker thread. A
// program that knows which pictures it loads soon names them here, early (the
// game: at the start of WinMain, while the window and the graphics driver come
// up); D3DXCreateTextureFromFileExA and D3DXLoadSurfaceFromFileA then take a
// named file's decoded pixels, or its failure, from the worker instead of
// reading and decoding the file themselves. What a load returns, and when it
// fails, is the same either way; a name nobody asked for, or one the worker has
// not reached yet, is read by the loader as before.
#pragma once

#include <cstddef>

// Names are game file names ("image\\title.png"). A second call adds to the list.
// Builds without threads do nothing here.
void ImagePrefetchStart(const char* const* names, size_t count);

// Waits until the worker has been through every name it was given.
void ImagePrefetchFinish();

// Stops the worker after its current file and forgets every result nobody took.
void ImagePrefetchStop();

// How many loads were served from the worker's results since the start.
size_t ImagePrefetchServed();
