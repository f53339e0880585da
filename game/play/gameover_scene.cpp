// The game-over scene. It has no time limit: the result is entered only when
// the player presses button 1.
#include "play/gameover_scene.h"

#include <cstdio>

#include "gfx/bitmap_font.h"
#include "input/input.h"
#include "play/game_state.h"
#include "play/key_help.h"
#include "play/ranking.h"
#include "play/sound_cue.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/scene.h"
#include "sound/music.h"

unsigned gameOverFrame;

namespace {

// The game's result under the banner's band, in the side panel's digits, also
// when it does not enter the ranking.
void DrawResult()
{
    constexpr D3DCOLOR kColour = 0xFFFFFFFF;
    char text[16];
    KeyHelpDrawWord(HelpResultScore, 187, 304, kColour);
    snprintf(text, sizeof text, "%08d", static_cast<int>(gameState.score));
    BitmapFontDraw(2, 221, 300, kColour, text);
    KeyHelpDrawWord(HelpResultStage, 397, 304, kColour);
    snprintf(text, sizeof text, "%03d", gameState.level);
    BitmapFontDraw(2, 437, 300, kColour, text);
}

} // namespace

void GameOverInit()
{
    gameOverFrame = 0;
    LoadLargeImage(1, "image\\end01.png");
    musicPlayer.Play("music\\gameover.mp3", 1);
}

void GameOverFrame()
{
    gameOverFrame += 1;
    if ((InputRead(0) | InputRead(1)) & Push1) {
        SoundCue("sound\\push.wav");
        const int place = RankingInsert(gameState.score, gameState.level);
        // Saved at once, not only at shutdown: a crash, a kill or a power cut
        // later in the run keeps the result. The shutdown save writes the same
        // table again.
        if (place > 0)
            RankingSave();
        RequestScene(SceneRanking, place);
    }
    DrawLargeImage(1, 0, 0);
    // The banner grows from its left edge over half a second, holds, and from
    // frame 211 shrinks toward its right edge (x 576).
    const float scale = gameOverFrame < 30 ? static_cast<float>(gameOverFrame) / 30.0f : 1.0f;
    if (gameOverFrame <= 210) {
        DrawLargeImageTransformed(8, 64, 0, scale, 1.0f, 0xFFFFFFFF, BlendAlpha);
    } else if (gameOverFrame < 240) {
        const float s = 1.0f - static_cast<float>(gameOverFrame - 210) / 30.0f;
        DrawLargeImageTransformed(8, 576 - 512 * s, 0, s, 1.0f, 0xFFFFFFFF, BlendAlpha);
    }
    DrawResult();
}

void GameOverEnd()
{
    gameOverFrame = 0;
}
