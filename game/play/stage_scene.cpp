// The stage and stage-clear scenes: the fixed order of the per-frame updates,
// lives lost and the game's end, and the drawing of the field and side panel.
#include "play/stage_scene.h"

#include <cstdio>

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "gfx/bitmap_font.h"
#include "input/input.h"
#include "input/key_names.h"
#include "play/enemies.h"
#include "play/game_state.h"
#include "play/key_help.h"
#include "play/player.h"
#include "play/random.h"
#include "render/image_pool.h"
#include "render/large_image.h"
#include "render/quad.h"
#include "shell/frame.h"
#include "shell/scene.h"
#include "sound/music.h"

unsigned stageFrame;
int missPause;
int missTimer;
unsigned clearFrame;

namespace {

// After a lost life the field waits this long (the enemies pull back) before
// the player comes back.
constexpr int kMissWait = 90;
constexpr unsigned kClearFrames = 120;
constexpr int kLastStage = 15;
// The first stage of a game names its keys for its first seconds, fading out
// over the last of them.
constexpr unsigned kHintFrames = 240;
constexpr unsigned kHintFadeFrames = 60;

void PlayStep(int input)
{
    if (missPause == 0) {
        // The bonus ship comes once, late in the stage.
        if (CountAliveEnemies() <= 5 && shipAppeared == 0)
            ShipSpawn();
        if (CountAliveEnemies() == 1)
            lastEnemyBoost = 1;
        PlayerUpdate(input);
        ShipUpdate();
        for (int i = 0; i < kEnemySlots; ++i)
            EnemyUpdate(i);
        for (int i = 0; i < kShotSlots; ++i)
            ShotUpdate(i);
        for (int i = 0; i < kBulletSlots; ++i)
            BulletUpdate(i);
    } else if (missTimer < kMissWait) {
        for (int i = 0; i < kEnemySlots; ++i)
            EnemyRetreat(i);
        missTimer += 1;
    } else {
        missPause = 0;
        PlayerRespawn();
    }
}

void DrawShotsAndBullets(int image)
{
    for (const Shot& s : shots)
        if (s.active)
            DrawImageCell(image, s.x, s.y, 64, 64, s.anim % 4, s.anim / 4, 0xFFFFFFFF, BlendAlpha);
    for (const Bullet& b : bullets)
        if (b.active)
            DrawImageCell(image, b.x, b.y, 64, 64, b.anim % 4, b.anim / 4 + 2, 0xFFFFFFFF, BlendAlpha);
}

// Higher enemies first (equal heights in slot order), so a lower enemy covers
// the one above it.
void DrawEnemies()
{
    int order[kEnemySlots];
    int count = 0;
    for (int i = 0; i < kEnemySlots; ++i) {
        if (!enemies[i].alive)
            continue;
        int at = count++;
        while (at > 0 && enemies[order[at - 1]].y > enemies[i].y) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    for (int k = 0; k < count; ++k) {
        const Enemy& e = enemies[order[k]];
        DrawImageCell(e.textureId, e.x, e.y, 64, 64, e.anim % 4, e.anim / 4 + e.rowOffset, 0xFFFFFFFF, BlendAlpha);
    }
}

void DrawPlayer(unsigned f)
{
    if (!player.alive)
        return;
    // While invincible the player blinks, four frames on and four off.
    if (!(player.invincible && (f / 4) % 2 == 1))
        DrawImageCell(player.textureId, player.x, player.y, 128, 128, player.anim % 4,
                      player.anim / 4 + player.rowOffset, gameState.showHitBox ? 0x7FFFFFFF : 0xFFFFFFFF, BlendAlpha);
    if (gameState.showHitBox)
        FillScreenRect(player.x + 60, player.y + 60, player.x + 68, player.y + 68, 0xFF0000FF, BlendAlpha);
}

void DrawSidePanel(unsigned f)
{
    DrawLargeImage(5, 530, 0);
    const int iconFrame = static_cast<int>((f / 4) % 8);
    for (int i = 0; i < gameState.lives; ++i)
        DrawImageCell(4, static_cast<float>(520 + 32 * (i % 3)), static_cast<float>(288 + 32 * (i / 3)), 64, 64,
                      iconFrame % 4, iconFrame / 4, 0xFFFFFFFF, BlendAlpha);
    char text[64];
    snprintf(text, sizeof text, "%08d", static_cast<int>(gameState.hiScore));
    BitmapFontDraw(2, 538, 48, 0xFFFFFFFF, text);
    snprintf(text, sizeof text, "%08d", static_cast<int>(gameState.score));
    BitmapFontDraw(2, 538, 96, 0xFFFFFFFF, text);
    snprintf(text, sizeof text, "%08d", static_cast<int>(gameState.nextExtendScore));
    BitmapFontDraw(2, 538, 144, 0xFFFFFFFF, text);
    snprintf(text, sizeof text, "     %03d", gameState.level);
    BitmapFontDraw(2, 538, 240, 0xFFFFFFFF, text);
    snprintf(text, sizeof text, "%02.0f", static_cast<double>(shownFps));
    BitmapFontDraw(6, 610, 464, 0xFFFFFFFF, text);
}

// Low in the field, between the monsters' block and the player, while the
// block is still far from it; part of the field, so a pause's frozen picture
// shows it too (below the pause sign's band).
void DrawFirstStageHint()
{
    if (currentScene != SceneStage || gameState.level != 1 || stageFrame > kHintFrames)
        return;
    const unsigned left = kHintFrames - stageFrame;
    const unsigned alpha = left >= kHintFadeFrames ? 0xC0 : 0xC0 * left / kHintFadeFrames;
    char move[40], fire[48];
    KeyNamesLeftRight(move, sizeof move);
    KeyNamesButton1(fire, sizeof fire);
    const KeyHelpItem items[] = {{move, HelpMove}, {fire, HelpThrow}, {"P/Esc", HelpPause}};
    KeyHelpDrawLine(items, 3, 265, 334, (static_cast<D3DCOLOR>(alpha) << 24) | 0xFFFFFF);
}

} // namespace

void StageDrawField(unsigned f)
{
    DrawLargeImage(3, 0, 0);
    // A translucent strip under the player.
    FillScreenRect(0, 448, 640, 480, 0x80FFFF50, BlendAlpha);
    DrawShotsAndBullets(9);
    if (bonusShip.active)
        DrawImageCellCentred(bonusShip.textureId, bonusShip.x + 64, bonusShip.y + 64, 128, 128, bonusShip.anim % 4,
                             bonusShip.anim / 4 + bonusShip.rowOffset, bonusShip.facing, 1.0f, 0, 0, 0, 0xFFFFFFFF,
                             BlendAlpha);
    DrawEnemies();
    DrawShotsAndBullets(8);
    DrawPlayer(f);
    ParticleDrawAll(0, 0, 0, 0, 0);
    DrawLargeImage(4, 0, 0);
    DrawLargeImageTransformed(6, 0, 0, 1.0f, 1.0f, 0xFF909090, BlendAdd);
    FloatingTextDrawAll();
    DrawSidePanel(f);
    DrawFirstStageHint();
}

void StageInit()
{
    stageFrame = 0;
    musicPlayer.Play("music\\v_bgm02.mp3", 0);
    StageSetup();
    ParticleClearAll();
    FloatingTextClearAll();
    // Each stage plays out the same way for the same input.
    SeedRandom(static_cast<uint32_t>(gameState.level));
    missPause = 0;
    missTimer = 0;
}

void StageUpdate(int input)
{
    ParticleUpdateAll();
    FloatingTextUpdateAll();
    PlayStep(input);
    if (!player.alive && missPause == 0) {
        gameState.lives -= 1;
        if (gameState.lives > 0) {
            missPause = 1;
            missTimer = 0;
        } else {
            RequestScene(SceneGameOver, 0);
        }
    } else if (CountAliveEnemies() == 0 && !bonusShip.active) {
        RequestScene(SceneStageClear, 0);
    }
}

void StageFrame()
{
    const int input = InputRead(0) | InputRead(1);
    stageFrame += 1;
    StageUpdate(input);
    StageDrawField(stageFrame);
}

void StageEnd()
{
    stageFrame = 0;
}

void StageClearInit()
{
    clearFrame = 0;
}

void StageClearFrame()
{
    clearFrame += 1;
    // Only the effects move; the field stays frozen.
    ParticleUpdateAll();
    FloatingTextUpdateAll();
    if (clearFrame >= kClearFrames)
        RequestScene(gameState.level == kLastStage ? SceneEnding : SceneStage, 0);
    StageClearDraw();
}

void StageClearDraw()
{
    StageDrawField(clearFrame);
    // The banner grows from its left edge, holds, and from frame 91 shrinks
    // toward its right edge, which stays at x 521.
    float scale = clearFrame < 30 ? static_cast<float>(clearFrame) / 30.0f : 1.0f;
    if (clearFrame > 90)
        scale = 1.0f - static_cast<float>(clearFrame - 90) / 30.0f;
    if (clearFrame <= 90)
        DrawLargeImageTransformed(7, 9, 176, scale, 1.0f, 0xFFFFFFFF, BlendAlpha);
    else if (clearFrame < kClearFrames)
        DrawLargeImageTransformed(7, 521 - 512 * scale, 176, scale, 1.0f, 0xFFFFFFFF, BlendAlpha);
}

void StageClearEnd()
{
    clearFrame = 0;
    gameState.level += 1;
}
