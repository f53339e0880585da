// The game's answers to the platform's question of where play stands: read
// from the scene slots, the game state and the ranking table, as the replay
// tool and the ranking server's verifier read them.
#include "game_progress.h"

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
