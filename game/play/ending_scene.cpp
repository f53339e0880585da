// The ending scene. It does not reset the game state: play goes on at stage 16.
#include "play/ending_scene.h"

#include "input/input.h"
#include "play/sound_cue.h"
#include "render/large_image.h"
#include "shell/scene.h"
#include "sound/music.h"

int endingFrame;

void EndingInit()
{
    endingFrame = 0;
    LoadLargeImage(1, "image\\end02.png");
    musicPlayer.Play("music\\clear.mp3", 1);
}

void EndingFrame()
{
    endingFrame += 1;
    if ((InputRead(0) | InputRead(1)) & Push1) {
        SoundCue("sound\\push.wav");
        RequestScene(SceneStage, 0);
    }
    DrawLargeImage(1, 0, 0);
}

void EndingEnd()
{
    endingFrame = 0;
}
