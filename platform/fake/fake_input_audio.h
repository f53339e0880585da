// The test side of the fake input and audio devices: keyboards and controllers
// that a test describes, failures it switches on, and a record of the sounds
// started and the music commands. fake::ResetInputAudio() clears all of it.
#pragma once

#include "dinput8.h"
#include "dmusic8.h"
#include "dshow.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace fake {

// ---- Input ----

// A controller as the test describes it, and what the game did with it.
struct FakeController {
    std::string name = "Fake Pad";
    DWORD axes = 2;
    DWORD buttons = 12;
    HRESULT createResult = DI_OK;      // CreateDevice
    HRESULT capsResult = DI_OK;        // GetCapabilities
    HRESULT dataFormatResult = DI_OK;  // SetDataFormat
    HRESULT setPropertyResult = DI_OK; // SetProperty
    // Answered one per call, then DI_OK. GetDeviceState answers states one
    // per successful read; the last one stays.
    std::deque<HRESULT> pollResults;
    std::deque<HRESULT> acquireResults;
    std::deque<HRESULT> stateResults;
    std::deque<DIJOYSTATE2> states;
    // While true the pad has lost its input for good: Poll and Acquire answer
    // DIERR_INPUTLOST and nothing can be read.
    bool lost = false;

    // Record.
    bool created = false;
    bool acquired = false;
    bool dataFormatSet = false;
    DWORD cooperation = 0;
    int acquireCalls = 0;
    int unacquireCalls = 0;
    int pollCalls = 0;
    int stateReads = 0;
    // The range set on each axis (index = axis instance), {0, 65535} by default.
    std::vector<std::pair<LONG, LONG>> ranges;
};

struct KeyboardRecord {
    bool acquired = false;
    bool dataFormatSet = false;
    DWORD cooperation = 0;
    int acquireCalls = 0;
    int unacquireCalls = 0;
    int stateReads = 0;
};

struct InputConfig {
    HRESULT createResult = DI_OK; // DirectInput8Create
    bool noKeyboard = false;      // CreateDevice(GUID_SysKeyboard) fails
    BYTE keys[256] = {};
    // Answered one per GetDeviceState / Acquire of the keyboard, then DI_OK.
    std::deque<HRESULT> keyboardStateResults;
    std::deque<HRESULT> keyboardAcquireResults;
    // Controllers in enumeration order.
    std::vector<FakeController> controllers;
    // While false, foreground devices cannot be acquired and acquired ones
    // report DIERR_INPUTLOST, as when the window is in the background.
    bool foreground = true;
    KeyboardRecord keyboard;
};

InputConfig& Input();
void PressKey(int dik);
void ReleaseKey(int dik);
FakeController& AddController(const std::string& name = "Fake Pad");
// A controller state with the stick at (x, y) and the given buttons down.
DIJOYSTATE2 PadState(LONG x, LONG y, std::initializer_list<int> buttonsDown = {});
// Moves the window to the foreground or the background.
void SetForeground(bool foreground);
// DirectInput objects and devices not yet released to zero.
int LiveInputObjects();

// ---- Audio ----

struct AudioConfig {
    HRESULT performanceCreateResult = S_OK;
    HRESULT loaderCreateResult = S_OK;
    HRESULT graphCreateResult = S_OK;
    // No sound card: InitAudio fails (DSERR_NODRIVER) and no graph can render.
    bool noAudioDevice = false;
    // CreateStandardAudioPath fails on this call (0, 1, 2); -1 = never.
    int failingAudioPath = -1;
    // What the loader's SetSearchDirectory answers (the call is recorded either way).
    HRESULT searchDirectoryResult = S_OK;
    // Track lengths by file name as opened ("music/a.mp3"); others last 1000 ms.
    std::map<std::string, DWORD> trackLengths;
    // Answered one per Run / Stop of a music graph, then S_OK; a call that
    // fails changes nothing.
    std::deque<HRESULT> runResults;
    std::deque<HRESULT> stopResults;
};

struct SoundStart {
    std::string file; // as opened, e.g. "/tmp/x/sound/a.wav"
    DWORD repeats;
    DWORD flags;
    int audioPath; // index of the audio path in creation order, -1 = none
    DWORD time;
};

AudioConfig& Audio();
// Calls on the performance and loader, one line each ("InitAudio 1 64 63",
// "SetSearchDirectory /tmp/x", "LoadObjectFromFile sound/a.wav", "Stop all",
// "Stop segment sound/a.wav", "CloseDown").
std::vector<std::string>& AudioCalls();
std::vector<SoundStart>& SoundsStarted();
// How often the loader read a file from disk (cached loads do not count).
int SoundFileReads();
// Music commands in order: "RenderFile music/a.mp3", "Run", "Stop",
// "SetPositions 0", "SetNotifyWindow <hwnd> <msg>", "GetEvent", "Release".
std::vector<std::string>& MusicCalls();
// Times the current track was started from its beginning.
int MusicStartsFromBeginning();
// The file of the graph that plays now ("" when none plays).
std::string MusicPlaying();
// Ends the playing track at once (as if its end were reached now).
void MusicReachEnd();
// Queues an event on the newest graph and posts its notification.
void MusicPostEvent(long code);
// Audio and music objects not yet released to zero.
int LiveAudioObjects();

// Clears the input and audio configuration and records.
void ResetInputAudio();

} // namespace fake
