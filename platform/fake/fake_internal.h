// State shared by the fake backend's files.
#pragma once

#include "fake_platform.h"

#include <map>

namespace fake {

struct ScriptEntry {
    DWORD time;
    std::function<void()> action;
};

struct State {
    Config config;
    DWORD now = 10000;
    DWORD timeLimit = 0;
    bool timeLimitHit = false;
    std::vector<ScriptEntry> script;
    std::deque<MSG> queue;
    std::vector<std::string> calls;
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<WindowRecord> windows;
    std::map<std::string, WNDCLASSA> classes;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    int timerBalance = 0;
    int liveD3D = 0;
    IDirect3DDevice8* lastDevice = nullptr;
    D3DPRESENT_PARAMETERS lastParams{};
    // Set by PresentNextAsPausePicture, taken by the next Present.
    bool nextPresentIsPause = false;
};

State& state();
void Log(const std::string& line);
// Window handles are 1-based indices into state().windows.
WindowRecord* WindowFromHandle(HWND hwnd);

} // namespace fake
