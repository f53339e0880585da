// The title scene. It also starts every new game afresh (the high score and
// the hit-box setting stay).
#include "play/title_scene.h"

#include "input/input.h"
#include "input/key_names.h"
#include "play/game_state.h"
#include "player_options.h"
#include "play/key_help.h"
#include "play/sound_cue.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/main.h"
#include "shell/scene.h"
#include "sound/music.h"

int titleFrame;
int menuCursor;
unsigned menuRepeatLatch;

namespace {

constexpr int kMenuItems = 4;
// The wording lives in the rows of the menu picture; the quit item is row 5.
const int kMenuRow[kMenuItems] = {0, 1, 2, 5};
const float kMenuY[kMenuItems] = {296, 316, 336, 356};

void ChooseMenuItem()
{
    switch (menuCursor) {
    case 0:
        SoundCue("sound\\clear.wav");
        RequestScene(SceneStage, 0);
        break;
    case 1:
        SoundCue("sound\\push.wav");
        RequestScene(SceneRanking, -1);
        break;
    case 2:
        SoundCue("sound\\push.wav");
        gameState.showHitBox = gameState.showHitBox ? 0 : 1;
        PlayerOptionSetHitBox(gameState.showHitBox != 0);
        break;
    case 3:
        quitRequested = 1;
        break;
    default:
        break;
    }
}

// A quiet line under the menu naming the keys that act here, from the
// bindings in force; right of the hero and above the maker's name.
void DrawKeyLine()
{
    char choose[48], move[40];
    KeyNamesButton1(choose, sizeof choose);
    KeyNamesUpDown(move, sizeof move);
    const KeyHelpItem items[] = {
        {choose, HelpChoose}, {move, HelpMove}, {"P", HelpPause}, {"F4", HelpFullScreen}, {"Esc", HelpQuit},
    };
    KeyHelpDrawLine(items, 5, 384, 392, 0xC0FFFFFF);
}

} // namespace

void TitleInit()
{
    titleFrame = 0;
    LoadLargeImage(1, "image\\title.png");
    // Back from the ranking the music that already plays goes on.
    if (GetSceneParam() != -1)
        musicPlayer.Play("music\\v_bgm01.mp3", 0);
    menuCursor = 0;
    ResetForNewGame();
}

void TitleFrame()
{
    titleFrame += 1;
    const int input = InputRead(0) | InputRead(1);
    // One step per press: the latch holds the input that moved the cursor and
    // is let go only when no direction and no new press is reported.
    if ((input & 0xFF) == 0)
        menuRepeatLatch = 0;
    // The button is tested before the directions, so a press and a move in the
    // same frame act on the item selected before the move.
    if (input & Push1)
        ChooseMenuItem();
    if ((input & Up) && menuRepeatLatch == 0) {
        menuRepeatLatch = static_cast<unsigned>(input);
        if (menuCursor > 0) {
            menuCursor -= 1;
            SoundCue("sound\\push.wav");
        }
    }
    if ((input & Down) && menuRepeatLatch == 0) {
        menuRepeatLatch = static_cast<unsigned>(input);
        if (menuCursor < kMenuItems - 1) {
            menuCursor += 1;
            SoundCue("sound\\push.wav");
        }
    }

    DrawLargeImage(1, 0, 0);
    const float barY = static_cast<float>(20 * menuCursor);
    FillScreenGradient(192, 306 + barY, 432, 316 + barY, 0x00FF0000, 0x00FF0000, 0xFFFF0000, 0xFFFF0000, BlendAlpha);
    for (int i = 0; i < kMenuItems; ++i)
        DrawImageCell(10, 208, kMenuY[i], 256, 20, 0, kMenuRow[i], 0xFFFFFFFF, BlendAlpha);
    DrawImageCell(11, 348, 336, 256, 20, 0, gameState.showHitBox, 0xFFFFFFFF, BlendAlpha);
    DrawKeyLine();
}

void TitleEnd()
{
    titleFrame = 0;
}
