// The loading scene. Everything the later scenes draw is loaded here, once, into
// fixed slots; a file that fails to load is reported by its pool and the game
// goes on without it.
#include "play/loading_scene.h"

#include "gfx/bitmap_font.h"
#include "image_prefetch.h"
#include "player_options.h"
#include "play/game_state.h"
#include "play/key_help.h"
#include "play/logo_scene.h"
#include "play/ranking.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "shell/scene.h"

#include <vector>

namespace {

struct ImageLoad {
    int slot;
    const char* file;
};

const ImageLoad kFontImages[] = {
    {384, "image\\font0001.png"}, {385, "image\\font0002.png"}, {386, "image\\font0003.png"},
    {387, "image\\font0004.png"}, {388, "image\\font0005.png"}, {389, "image\\font0006.png"},
};

struct FontDef {
    int font, image, first, last, width, height, perRow;
};

// Fonts 2, 3, 4 and 6 hold only space, punctuation and digits: all the game
// prints with them.
const FontDef kFonts[] = {
    {1, 384, 32, 223, 10, 20, 16}, {2, 385, 32, 63, 12, 24, 8}, {3, 386, 32, 63, 16, 32, 8},
    {4, 387, 32, 63, 32, 64, 8},   {5, 388, 32, 122, 12, 24, 16}, {6, 389, 32, 63, 8, 16, 8},
};

const ImageLoad kPoolImages[] = {
    {390, "image\\particle01.png"}, {391, "image\\particle02.png"}, {1, "image\\gyu_f01.png"},
    {2, "image\\gyu_tao.png"},      {4, "image\\gyu_zan.png"},      {5, "image\\qlf_h01.png"},
    {6, "image\\qlf_m01.png"},      {7, "image\\hit01.png"},        {8, "image\\tama_01.png"},
    {9, "image\\tama_02.png"},      {10, "image\\menu01.png"},      {11, "image\\menu02.png"},
    {kHelpImage, kHelpPicture},
};

const ImageLoad kLargeImages[] = {
    {3, "image\\bg_01.png"},    {4, "image\\bg_02.png"}, {5, "image\\bg_03.png"},
    {6, "image\\bg_light.png"}, {7, "image\\clear.png"}, {8, "image\\gameover.png"},
};

} // namespace

void LoadingPrefetchImages()
{
    std::vector<const char*> names;
    for (const ImageLoad& load : kFontImages)
        names.push_back(load.file);
    for (const ImageLoad& load : kPoolImages)
        names.push_back(load.file);
    for (const ImageLoad& load : kLargeImages)
        names.push_back(load.file);
    names.push_back(kLogoPicture);
    ImagePrefetchStart(names.data(), names.size());
}

void LoadingInit()
{
    for (const ImageLoad& load : kFontImages)
        LoadPoolImage(load.slot, load.file, 1);
    for (const FontDef& f : kFonts)
        BitmapFontDefine(f.font, f.image, static_cast<uint8_t>(f.first), static_cast<uint8_t>(f.last), f.width,
                         f.height, f.perRow);
    for (const ImageLoad& load : kPoolImages)
        LoadPoolImage(load.slot, load.file, 1);
    for (const ImageLoad& load : kLargeImages)
        LoadLargeImage(load.slot, load.file);
    ResetAll();
    gameState.hiScore = rankingTable.entries[0].score;
    // The hit box shows as the player last chose, in an earlier run too.
    gameState.showHitBox = PlayerOptionHitBox() ? 1 : 0;
}

void LoadingFrame()
{
    // Nothing is drawn: the first frame is the cleared black screen.
    RequestScene(SceneLogo, 0);
}
