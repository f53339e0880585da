// The player's pause: when play may pause, what stops and goes on with it, and
// the paused picture (the frozen field drawn again, dimmed, with the sign).
#include "shell/pause.h"

#include "gfx/graphic.h"
#include "input/input.h"
#include "input/key_names.h"
#include "pause_picture.h"
#include "play/key_help.h"
#include "play/stage_scene.h"
#include "render/quad.h"
#include "shell/frame.h"
#include "shell/scene.h"
#include "sound/music.h"

bool gamePaused;

namespace {

// Besides on WM_PAINT, the paused picture is drawn again this often, so a
// window resized or switched to full screen meanwhile shows it at its new size
// without a game-speed redraw loop burning a core.
constexpr uint32_t kPictureIntervalMs = 200;

bool windowAway;
bool pictureWanted;
uint32_t lastPictureTime;
// Button 1 goes on with a press and its release, both within the pause: a
// button held into the pause must be let go first, and the release leaves no
// press behind for the game's next frame to see.
bool fireWasHeld;
bool firePressed;

void EnterPause()
{
    gamePaused = true;
    pictureWanted = true;
    fireWasHeld = InputButton1Held();
    firePressed = false;
    if (musicPlayer.IsInitialized())
        musicPlayer.Stop();
}

void LeavePause()
{
    gamePaused = false;
    if (musicPlayer.IsInitialized())
        musicPlayer.Play();
    // The next frame comes one frame interval after play goes on, in the same
    // 17/16 ms turn it would have had: the pause takes no time of the game's.
    if (lastFrameTime != 0)
        lastFrameTime = timeGetTime();
}

void DrawFrozenScene()
{
    if (currentScene == SceneStage)
        StageDrawField(stageFrame);
    else if (currentScene == SceneStageClear)
        StageClearDraw();
}

void DrawPauseSign()
{
    FillScreenRect(0, 0, 640, 480, 0x90000000, BlendAlpha);
    FillScreenRect(0, 168, 640, 320, 0xB0000000, BlendAlpha);
    FillScreenRect(0, 166, 640, 168, 0xFFFFFFFF, BlendAlpha);
    FillScreenRect(0, 320, 640, 322, 0xFFFFFFFF, BlendAlpha);
    // The sign and the keys that go on and quit, in the player's language.
    KeyHelpDrawPauseSign(170, 0xFFFFFFFF);
    char playOn[56] = "P/";
    KeyNamesButton1(playOn + 2, sizeof playOn - 2);
    const KeyHelpItem items[] = {{playOn, HelpPlayOn}, {"Esc", HelpQuit}};
    KeyHelpDrawLine(items, 2, 320, 268, 0xFFFFE070);
}

void ShowPausedPicture()
{
    IDirect3DDevice8* device = graphic.device;
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) {
        pictureWanted = true;
        return;
    }
    if (level == D3DERR_DEVICENOTRESET)
        FrameRecoverDevice();
    if (SUCCEEDED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0))) {
        device->BeginScene();
        DrawFrozenScene();
        DrawPauseSign();
        device->EndScene();
    }
    PresentNextAsPausePicture();
    if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr)))
        FrameRecoverDevice();
}

} // namespace

void PauseReset()
{
    gamePaused = false;
    windowAway = false;
    pictureWanted = false;
    lastPictureTime = 0;
    fireWasHeld = false;
    firePressed = false;
}

bool PauseAllowed()
{
    return IsSceneRunning() && !IsSwitchRequested() &&
           (currentScene == SceneStage || currentScene == SceneStageClear);
}

bool PauseHandleKey(WPARAM key, LPARAM lParam)
{
    const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
    if (key == VK_ESCAPE) {
        // One stray Escape in a stage must not end a run: there it pauses,
        // and a second press quits. A held Escape's repeats neither pause nor
        // quit; everywhere else Escape quits at once.
        if (gamePaused)
            return repeat;
        if (!PauseAllowed())
            return false;
        if (!repeat)
            EnterPause();
        return true;
    }
    if (key != 'P' && key != VK_PAUSE)
        return false;
    if (repeat)
        return true;
    if (gamePaused)
        LeavePause();
    else if (PauseAllowed())
        EnterPause();
    return true;
}

void PauseWindowActivate(WPARAM wParam)
{
    windowAway = LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) != 0;
}

void PauseRepaint()
{
    pictureWanted = true;
}

bool PauseTick(uint32_t now)
{
    if (!gamePaused) {
        if (!windowAway || !PauseAllowed())
            return false;
        EnterPause();
    }
    const bool held = InputButton1Held();
    if (held && !fireWasHeld)
        firePressed = true;
    fireWasHeld = held;
    if (firePressed && !held) {
        LeavePause();
        return false;
    }
    if (pictureWanted || now - lastPictureTime >= kPictureIntervalMs) {
        pictureWanted = false;
        lastPictureTime = now;
        ShowPausedPicture();
    }
    return true;
}
