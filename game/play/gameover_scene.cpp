// The game-over scene. It has no time limit: the result is entered only when
// the player presses button 1.
#include "play/gameover_scene.h"

#include "input/input.h"
#include "play/game_state.h"
#include "play/ranking.h"
#include "play/sound_cue.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/scene.h"
#include "sound/music.h"

unsigned gameOverFrame;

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
}

void GameOverEnd()
{
    gameOverFrame = 0;
}
