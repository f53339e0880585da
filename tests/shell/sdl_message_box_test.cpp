// The real backend's message box: the game's fatal texts are drawn with a glyph
// for every character and the same picture whatever the locale, every line is
// inked, and the box is laid out around its text and its OK button.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "sdl_message_box.h"

namespace {

const char* const kFatalTexts[] = {
    "Direct3Dオブジェクトの作成に失敗しました。",
    "Direct3Dの初期化に失敗しました:D3DERR_NOTAVAILABLE\n1.最新のバージョンのDirectXをインストールして下さい\n"
    "2.ビデオカードが推奨環境を満たしているか確認して下さい",
    "デバイスロストから復帰できません",
};

std::string Pixels(const SDL_Surface* s)
{
    std::string out;
    for (int y = 0; y < s->h; ++y)
        out.append(static_cast<const char*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
    return out;
}

// Dark pixels (the text's ink) in rows y0..y1 of columns x0.. of the picture.
int InkIn(const SDL_Surface* s, int x0, int y0, int y1)
{
    int ink = 0;
    for (int y = y0; y < y1 && y < s->h; ++y)
        for (int x = x0; x < s->w; ++x) {
            const Uint32 p = static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x];
            ink += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96 ? 1 : 0;
        }
    return ink;
}

struct LocaleCase {
    const char* lang;
};

TEST(SdlMessageBox, FatalTextsAreReadableAndDrawnAlikeInEveryLocale)
{
    // The check itself sees a missing glyph.
    EXPECT_GT(sdlplat::MissingGlyphs("\xF0\x9F\x9B\xB8"), 0) << "a character the font lacks";
    for (const char* text : kFatalTexts) {
        SCOPED_TRACE(text);
        std::string reference;
        for (const char* lang : {"C", "C.UTF-8", "POSIX"}) {
            SCOPED_TRACE(lang);
            setenv("LANG", lang, 1);
            setenv("LC_ALL", lang, 1);
            std::setlocale(LC_ALL, lang);
            EXPECT_EQ(sdlplat::MissingGlyphs(text), 0);
            const sdlplat::MessageBoxLayout layout = sdlplat::LayOutMessageBox(text, true);
            SDL_Surface* picture = sdlplat::DrawMessageBox(layout);
            ASSERT_NE(picture, nullptr);
            const std::string pixels = Pixels(picture);
            if (reference.empty())
                reference = pixels;
            EXPECT_EQ(pixels, reference) << "the picture depends on the locale";
            // Every line carries ink right of the icon, within the box.
            for (size_t i = 0; i < layout.lines.size(); ++i) {
                const int top = layout.textY + 20 * static_cast<int>(i);
                EXPECT_GT(InkIn(picture, layout.textX, top, top + 20), 60) << "line " << i;
            }
            SDL_FreeSurface(picture);
        }
        setenv("LANG", "C", 1);
        unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
}

TEST(SdlMessageBox, LayoutHoldsTheTextAndACentredButton)
{
    const sdlplat::MessageBoxLayout one = sdlplat::LayOutMessageBox(kFatalTexts[0], true);
    const sdlplat::MessageBoxLayout three = sdlplat::LayOutMessageBox(kFatalTexts[1], true);
    const sdlplat::MessageBoxLayout bare = sdlplat::LayOutMessageBox(kFatalTexts[0], false);
    EXPECT_EQ(one.lines.size(), 1u);
    EXPECT_EQ(three.lines.size(), 3u);
    EXPECT_EQ(three.height - one.height, 3 * 20 - 32) << "three lines of 20 pixels, not the 32-pixel icon, decide";
    EXPECT_GT(one.textX, bare.textX) << "the stop icon stands left of the text";
    for (const sdlplat::MessageBoxLayout* l : {&one, &three, &bare}) {
        EXPECT_EQ(l->button.x * 2 + l->button.w, l->width) << "centred";
        EXPECT_EQ(l->button.y + l->button.h + sdlplat::kMessageBoxButtonBottom, l->height);
        EXPECT_GT(l->button.y, l->textY + 20 * static_cast<int>(l->lines.size()) - 1) << "below the text";
    }
    // The widest line decides the width: the long second line of the device
    // message is wider than the short first text.
    EXPECT_GT(three.width, one.width);
}

} // namespace
