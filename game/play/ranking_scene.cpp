// The ranking scene: the table in two columns of ten, each line swinging a
// little, the entry just made highlighted.
#include "play/ranking.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "gfx/bitmap_font.h"
#include "input/input.h"
#include "play/key_help.h"
#include "play/sound_cue.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/scene.h"
#include "sound/music.h"

unsigned rankingFrame;

namespace {

// The notice that the result could not be saved (image\notice01.png, in the
// player's language): rows of 512 x 24, one per reason. Loaded only when a
// save failed, so a screen without it draws what it always drew.
constexpr int kNoticeSlot = 300;
constexpr int kNoticeFull = 0, kNoticeRefused = 1, kNoticeUnreadable = 2, kNoticeOther = 3;

int NoticeRow()
{
    if (RankingFileUnreadable())
        return kNoticeUnreadable;
    switch (RankingSaveFailure()) {
    case 0:
        return -1;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kNoticeFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return kNoticeRefused;
    default:
        return kNoticeOther;
    }
}

} // namespace

void RankingInit()
{
    rankingFrame = 0;
    LoadLargeImage(1, "image\\rank.png");
    if (NoticeRow() >= 0)
        LoadPoolImage(kNoticeSlot, "image\\notice01.png", 1);
    // From the title the title music simply goes on.
    if (GetSceneParam() != -1)
        musicPlayer.Play("music\\v_bgm01.mp3", 0);
}

void RankingFrame()
{
    rankingFrame += 1;
    if ((InputRead(0) | InputRead(1)) & Push1) {
        SoundCue("sound\\push.wav");
        RequestScene(SceneTitle, -1);
    }
    DrawLargeImage(1, 0, 0);
    // Each column's headings name its place, score and stage. They go under
    // the columns: above them the subtitle sits between the two. The stage's
    // sits a little left of its digits, clear of the hero in the corner.
    for (int column = 0; column < 2; ++column) {
        const float x = static_cast<float>(288 * column + 52);
        KeyHelpDrawWord(HelpPlace, x + 16, 426, 0xE0FFFFFF);
        KeyHelpDrawWord(HelpScore, x + 112, 426, 0xE0FFFFFF);
        KeyHelpDrawWord(HelpStageShort, x + 204, 426, 0xE0FFFFFF);
    }
    for (int i = 0; i < kRankingEntries; ++i) {
        const int column = i / 10, line = i % 10;
        // Every line swings by up to 4 pixels, each a little behind the one above.
        const float wobble =
            static_cast<float>(4.0 * sin(static_cast<double>(3 * rankingFrame + 36 * i) * 3.14 / 90.0));
        const float x = static_cast<float>(288 * column + 52) + wobble;
        const float y = static_cast<float>(32 * line);
        if (i + 1 == GetSceneParam())
            FillScreenGradient(static_cast<float>(288 * column + 40) + wobble, y + 110, x + 256, y + 126, 0x00FFFF00,
                               0x00FFFF00, 0xFFFFFF00, 0xFFFFFF00, BlendAlpha);
        char text[64];
        const RankingEntry& e = rankingTable.entries[i];
        snprintf(text, sizeof text, "%02d %08d %03d", e.rank, static_cast<int>(e.score), e.level);
        BitmapFontDraw(3, x, y + 96, 0xFFFFFFFF, text);
    }
    const int notice = NoticeRow();
    if (notice >= 0)
        DrawImageCell(kNoticeSlot, 64, 450, 512, 24, 0, notice, 0xE0FFFFFF, BlendAlpha);
}

void RankingEnd()
{
    rankingFrame = 0;
}
