// The scene dispatcher: eleven callback slots that always hold the current
// scene's callbacks, and the request/install protocol the frame tick drives.
#pragma once

#include "win32.h"

enum SceneId {
    SceneLoading = 1,
    SceneLogo = 2,
    SceneTitle = 3,
    SceneStage = 4,
    SceneStageClear = 5,
    SceneGameOver = 6,
    SceneRanking = 8,
    SceneEnding = 9,
};

typedef void (*SceneCallback)();
typedef void (*MouseCallback)(int x, int y, unsigned flags);
typedef int (*KeyCallback)(WPARAM wParam, LPARAM lParam);
typedef int (*CharCallback)(char c, LPARAM lParam);
typedef int (*ImeCallback)(UINT message, WPARAM wParam, LPARAM lParam);

extern int currentScene;
extern int currentSceneParam;
extern int nextScene;
extern int nextSceneParam;
extern unsigned char switchRequested;
extern unsigned char sceneRunning;

extern SceneCallback onInit;
extern SceneCallback onFrame;
extern SceneCallback onEnd;
extern MouseCallback onLButtonDown;
extern MouseCallback onLButtonUp;
extern MouseCallback onRButtonDown;
extern MouseCallback onRButtonUp;
extern MouseCallback onMouseMove;
extern KeyCallback onKeyDown;
extern CharCallback onChar;
extern ImeCallback onImeMessage;

// The callbacks of one scene; null members take the do-nothing function.
struct SceneRow {
    int id;
    SceneCallback init;
    SceneCallback frame;
    SceneCallback end;
    MouseCallback lButtonDown;
};

void StartFirstScene();
void RequestScene(int id, int param);
int GetSceneParam();
void MarkSceneRunning();
void InstallScene();
bool IsSceneRunning();
bool IsSwitchRequested();

// Do-nothing slot fillers.
void NoMouseEvent();
void NoMouseEvent(int x, int y, unsigned flags);
int NoKeyEvent(WPARAM wParam, LPARAM lParam);
int NoKeyEvent(char c, LPARAM lParam);
int NoKeyEvent(UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the scene table (for tests of the dispatcher); null restores the
// game's own table. The table ends with a row whose id is 0.
void SceneSetTable(const SceneRow* rows);
