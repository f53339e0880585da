// Scene slots and the switch protocol: a request made during a frame is carried
// out after that frame is presented, and the new scene starts on the next tick.
#include "shell/scene.h"

#include "play/scenes.h"

// The installed scene and its parameter; nextScene and nextSceneParam hold the requested ones
// until InstallScene copies them.
int currentScene;
int currentSceneParam;
int nextScene;
int nextSceneParam;
unsigned char switchRequested;
unsigned char sceneRunning;

SceneCallback onInit;
SceneCallback onFrame;
SceneCallback onEnd;
MouseCallback onLButtonDown;
MouseCallback onLButtonUp;
MouseCallback onRButtonDown;
MouseCallback onRButtonUp;
MouseCallback onMouseMove;
KeyCallback onKeyDown;
CharCallback onChar;
ImeCallback onImeMessage;

void NoMouseEvent() {}
void NoMouseEvent(int, int, unsigned) {}
int NoKeyEvent(WPARAM, LPARAM) { return 0; }
int NoKeyEvent(char, LPARAM) { return 0; }
int NoKeyEvent(UINT, WPARAM, LPARAM) { return 0; }

namespace {

const SceneRow* sceneTable = kGameScenes;

// Linear scan up to the row with id 0; an id not in the table gives null.
const SceneRow* FindRow(int id)
{
    for (const SceneRow* row = sceneTable; row->id != 0; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

} // namespace

void SceneSetTable(const SceneRow* rows)
{
    sceneTable = rows != nullptr ? rows : kGameScenes;
}

void StartFirstScene()
{
    // sceneRunning 0 makes the first FrameTick call the loading scene's init before its first
    // frame.
    currentScene = nextScene = SceneLoading;
    currentSceneParam = nextSceneParam = 0;
    switchRequested = 0;
    sceneRunning = 0;
    InstallScene();
}

void RequestScene(int id, int param)
{
    // Clearing sceneRunning stops event forwarding at once; for RequestScene(SceneTitle, 0) during
    // a stage frame, FrameTick runs the stage's end and InstallScene after that frame is
    // presented, and the title's init on the next tick.
    nextScene = id;
    nextSceneParam = param;
    switchRequested = 1;
    sceneRunning = 0;
}

int GetSceneParam()
{
    return currentSceneParam;
}

void MarkSceneRunning()
{
    sceneRunning = 1;
    switchRequested = 0;
}

void InstallScene()
{
    currentScene = nextScene;
    currentSceneParam = nextSceneParam;
    const SceneRow* row = FindRow(currentScene);
    if (row == nullptr)
        return;
    // The static_cast picks the no-argument NoMouseEvent overload as the do-nothing SceneCallback.
    onInit = row->init != nullptr ? row->init : static_cast<SceneCallback>(NoMouseEvent);
    onFrame = row->frame != nullptr ? row->frame : static_cast<SceneCallback>(NoMouseEvent);
    onEnd = row->end != nullptr ? row->end : static_cast<SceneCallback>(NoMouseEvent);
    onLButtonDown = row->lButtonDown != nullptr ? row->lButtonDown : static_cast<MouseCallback>(NoMouseEvent);
    // Only the left button-down comes from the row; the other seven input slots always get
    // do-nothing functions.
    onLButtonUp = NoMouseEvent;
    onRButtonDown = NoMouseEvent;
    onRButtonUp = NoMouseEvent;
    onMouseMove = NoMouseEvent;
    onKeyDown = NoKeyEvent;
    onChar = NoKeyEvent;
    onImeMessage = NoKeyEvent;
}

bool IsSceneRunning()
{
    return sceneRunning == 1;
}

bool IsSwitchRequested()
{
    return switchRequested == 1;
}
