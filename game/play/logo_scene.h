// The maker's logo: fades in from black, holds, fades out; button 1 or a left
// click skips it, otherwise the title comes at frame 240 (about four seconds).
#pragma once

// The logo's picture.
constexpr const char* kLogoPicture = "image\\tovilogo.png";

extern int logoFrame;
extern int logoSkip;
extern int logoFadeOut;
extern int logoFadeAlpha;

void LogoInit();
void LogoFrame();
void LogoEnd();
void LogoLButtonDown(int x, int y, unsigned flags);
