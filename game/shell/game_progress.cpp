// The game's answers to the platform's question of where play stands: read
// from the scene slots, the game state and the ranking table, as the replay
// tool and the ranking server's verifier read them.
#include "game_progress.h"

#include "input/input.h"
#include "play/game_state.h"
#include "play/ranking.h"
#include "shell/scene.h"

GameProgress GameProgressNow()
{
    GamePhase phase = GamePhase::Elsewhere;
    if (currentScene == SceneStage || currentScene == SceneStageClear || currentScene == SceneEnding)
        phase = GamePhase::InPlay;
    else if (currentScene == SceneGameOver)
        phase = GamePhase::Over;
    return GameProgress{phase, gameState.score, gameState.level};
}

int GameRankingResults(uint32_t* scores, int32_t* stages, int most)
{
    int n = 0;
    for (int i = 0; i < kRankingEntries && n < most; ++i, ++n) {
        scores[n] = rankingTable.entries[i].score;
        stages[n] = rankingTable.entries[i].level;
    }
    return n;
}

GameKeyboardBindings GameKeyboardBindingsNow()
{
    const KeyConfig& c = keyConfig;
    GameKeyboardBindings b{};
    const int codes[8] = {c.up[0], c.down[0], c.left[0], c.right[0], c.key1[0], c.key2[0], c.key3[0], c.key4[0]};
    for (int i = 0; i < 8; ++i)
        b.codes[i] = static_cast<unsigned char>(codes[i] & 0xFF);
    b.returnPressesButton1 = InputExtraButton1KeyFree(0, kExtraButton1Keys[0]);
    b.spacePressesButton1 = InputExtraButton1KeyFree(0, kExtraButton1Keys[1]);
    // Modes 0 and 1 read the keyboard (as one input or the other); the
    // others read only controllers.
    b.keyboardRead = c.inputMode == 0 || c.inputMode == 1;
    return b;
}
