// Sound effects: one CSound owns the DirectMusic performance, the loader and
// three audio paths; every effect is a WAV file played as an overlapping segment.
#pragma once

#include "dmusic8.h"

class CSound {
public:
    // Sets everything up; a failing step writes its message and leaves the
    // object silent for the rest of the run.
    explicit CSound(HWND hwnd);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Starts filename (e.g. "sound\\pshot.wav") over whatever already plays,
    // loopcount times (0 = until shutdown). 0 when started or silent, -1 when
    // the file cannot be loaded.
    int SoundPlayWavMulti(const char* filename, int loopcount);

    bool IsSilent() const { return initFailed != 0; }

private:
    bool SetUp(HWND hwnd);
    bool SetUpSearchDirectory();

    IDirectMusicPerformance8* performance = nullptr;
    IDirectMusicLoader8* loader = nullptr;
    IDirectMusicSegment8* segment = nullptr;
    IDirectMusicAudioPath8* audioPaths[3] = {nullptr, nullptr, nullptr};
    int initFailed = 0;
    bool comInitialized = false;
};
