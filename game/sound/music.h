// Background music: one MP3 at a time through a filter graph built afresh for
// every track. The graph plays the file once; the player loops it on the end
// event that the window procedure hands to HandleMediaEvent.
#pragma once

#include "dshow.h"

// The window message that carries the graph's events.
constexpr UINT kMusicEventMessage = WM_APP + 1;

class CMP3Play {
public:
    HRESULT Init(HWND hwnd);
    // loopcount 1 plays once, n > 1 n times, 0 or less endlessly.
    HRESULT Play(const char* filename, int loopcount);
    HRESULT Play();
    // Stops where it is; Play() goes on from there.
    HRESULT Stop();
    void HandleMediaEvent();
    HRESULT Load(const char* filename);
    void Cleanup();
    void Uninit();
    void Rewind();

    bool IsInitialized() const { return initialized != 0; }
    int LoopsLeft() const { return loopsLeft; }

private:
    HRESULT BuildGraph();

    IGraphBuilder* graph = nullptr;
    IMediaControl* mediaControl = nullptr;
    IMediaEventEx* mediaEvent = nullptr;
    IMediaSeeking* mediaSeeking = nullptr;
    HWND notifyWindow = nullptr;
    int initialized = 0;
    int loopsLeft = 0;
    bool comInitialized = false;
};

// The game's one music player.
extern CMP3Play musicPlayer;
