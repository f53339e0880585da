// The game's scene table: each scene's callbacks by identifier.
#include "play/scenes.h"

#include "play/ending_scene.h"
#include "play/gameover_scene.h"
#include "play/loading_scene.h"
#include "play/logo_scene.h"
#include "play/ranking.h"
#include "play/stage_scene.h"
#include "play/title_scene.h"

// Each row gives a scene identifier, then its init, per-frame, end and left-click callbacks, with
// nullptr where a scene has none: only the logo takes clicks, and loading has no end step. The row
// with id 0 ends the table, so new scenes go above it.
const SceneRow kGameScenes[] = {
    {SceneLoading, LoadingInit, LoadingFrame, nullptr, nullptr},
    {SceneLogo, LogoInit, LogoFrame, LogoEnd, LogoLButtonDown},
    {SceneTitle, TitleInit, TitleFrame, TitleEnd, nullptr},
    {SceneStage, StageInit, StageFrame, StageEnd, nullptr},
    {SceneStageClear, StageClearInit, StageClearFrame, StageClearEnd, nullptr},
    {SceneGameOver, GameOverInit, GameOverFrame, GameOverEnd, nullptr},
    {SceneRanking, RankingInit, RankingFrame, RankingEnd, nullptr},
    {SceneEnding, EndingInit, EndingFrame, EndingEnd, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};
