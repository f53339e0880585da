// The logo scene. The picture lives in large-image slot 64 so it does not
// disturb slot 1, which the other scenes reload with their own picture.
#include "play/logo_scene.h"

#include "input/input.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/scene.h"
#include "sound/music.h"

int logoFrame;
int logoSkip;
int logoFadeOut;
int logoFadeAlpha;

void LogoInit()
{
    logoSkip = 0;
    logoFrame = 0;
    musicPlayer.Stop();
    logoFadeOut = 0;
    logoFadeAlpha = 255;
    LoadLargeImage(64, kLogoPicture);
}

void LogoFrame()
{
    logoFrame += 1;
    if ((InputRead(0) | InputRead(1)) & Push1)
        logoSkip = 1;
    // 30 frames before the end the fade to black begins.
    if (logoFrame == 210)
        logoFadeOut = 1;
    if (logoSkip == 1 || logoFrame == 240)
        RequestScene(SceneTitle, 0);
    DrawLargeImage(64, 0, 0);
    if (logoFadeOut && logoFadeAlpha < 255) {
        logoFadeAlpha += 8;
        if (logoFadeAlpha > 255)
            logoFadeAlpha = 255;
    }
    if (!logoFadeOut && logoFadeAlpha > 0) {
        logoFadeAlpha -= 8;
        if (logoFadeAlpha < 0)
            logoFadeAlpha = 0;
    }
    if (logoFadeAlpha != 0)
        FillScreenRect(0, 0, 640, 480, static_cast<D3DCOLOR>(logoFadeAlpha) << 24, BlendAlpha);
    logoSkip = 0;
}

void LogoEnd()
{
    logoFrame = 0;
}

void LogoLButtonDown(int, int, unsigned)
{
    // Takes effect in the next frame.
    logoSkip = 1;
}
