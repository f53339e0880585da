// What the player sees and hears, pinned on the fake backend: the scripted
// game's golden frames drawn by the reference rasteriser, compared pixel for
// pixel; each scene's music and sound effects as a table; the high score a
// saved ranking brings.
//
// QZ_GOLDEN_WRITE=1 writes the frames into frames/ instead of comparing them
// (see README.md: look at every rewritten frame before committing it).
#include "game_fixture.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "effects/floating_text.h"
#include "effects/particles.h"
#include "fake_d3d.h"
#include "gfx/graphic.h"
#include "golden_frames.h"
#include "golden_png.h"
#include "input_script.h"
#include "play/game_state.h"
#include "play/ranking.h"
#include "shell/main.h"
#include "shell/scene.h"

namespace {

const std::string kFramesDir = QZ_GOLDEN_DIR "/frames";
const std::string kOutDir = QZ_GOLDEN_OUT;

bool Regenerating()
{
    const char* w = std::getenv("QZ_GOLDEN_WRITE");
    return w != nullptr && *w != '\0' && *w != '0';
}

// One stay in a scene: the music commands and the sound effects it caused.
struct Visit {
    int scene = 0, param = 0;
    uint32_t first = 0, last = 0;
    std::vector<std::string> entryMusic; // music commands of its first frame
    std::vector<std::string> music;      // all music commands of the stay
    std::vector<std::string> sounds;     // "push.wav", in order
};

class GoldenRun : public GameTest {
protected:
    // Runs the golden script (the ending run: with its jump to the ending);
    // captures the run's golden frames and follows the scenes' cues.
    void Run(bool endingRun)
    {
        InputScript script;
        std::string error;
        ASSERT_TRUE(script.Load(QZ_GOLDEN_DIR "/golden_script.txt", &error)) << error;
        std::map<uint32_t, const GoldenFrame*> wanted;
        for (const GoldenFrame& g : kGoldenFrames)
            if (g.endingRun == endingRun)
                wanted[g.frame] = &g;
        const uint32_t last = endingRun ? kEndingRunLeave + 30 : kMainRunLast;
        // Short tracks, so each stay shows whether its music repeats or stops.
        for (const char* track : {"music/v_bgm01.mp3", "music/v_bgm02.mp3", "music/gameover.mp3", "music/clear.mp3"})
            fake::Audio().trackLengths[track] = 300;

        auto keysFor = [&](uint32_t frame) {
            if (endingRun && frame > kEndingRunPoke) {
                HoldKeys(frame == kEndingRunLeave ? std::initializer_list<int>{kKeyZ} : std::initializer_list<int>{});
                return;
            }
            script.FillKeyboard(frame, fake::Input().keys);
        };
        // Only the captured frames are drawn: rasterising every frame would
        // make the run minutes long.
        auto drawNext = [&](uint32_t frame) { fake::config().recordDraws = wanted.count(frame) != 0; };
        keysFor(1);
        drawNext(1);
        size_t musicSeen = 0, soundsSeen = 0;
        RunGame([&](int n) {
            const uint32_t frame = static_cast<uint32_t>(n);
            FollowCues(frame, &musicSeen, &soundsSeen);
            if (auto it = wanted.find(frame); it != wanted.end()) {
                const GoldenFrame& g = *it->second;
                EXPECT_EQ(currentScene, g.scene) << g.name << " at frame " << frame;
                auto* device = static_cast<FakeDevice*>(graphic.device);
                captured[g.name] = FrameFromArgb(device->BackBuffer().data());
                device->ClearDraws();
            }
            if (endingRun && frame == kEndingRunPoke) {
                // The stage just cleared becomes the fifteenth: the ending follows.
                // Five lives show the second row of life icons on stage 16.
                ASSERT_EQ(currentScene, SceneStageClear);
                gameState.level = 15;
                gameState.lives = 5;
            }
            if (endingRun && frame == kEndingRunLeftovers) {
                FloatingTextSpawn(200, 300, "1000", 2);
                ParticleSpawn(7, 232, 232, 0, 0, 0, 0, 0);
            }
            if (frame >= last)
                quitRequested = 1;
            keysFor(frame + 1);
            drawNext(frame + 1);
            // The record of platform calls would grow with every frame.
            fake::Calls().clear();
        }, 600000);
        EXPECT_EQ(captured.size(), wanted.size()) << "the run ended before all its frames";
    }

    void FollowCues(uint32_t frame, size_t* musicSeen, size_t* soundsSeen)
    {
        if (visits.empty() || visits.back().scene != currentScene || visits.back().param != currentSceneParam) {
            visits.push_back({});
            visits.back().scene = currentScene;
            visits.back().param = currentSceneParam;
            visits.back().first = frame;
        }
        Visit& v = visits.back();
        v.last = frame;
        const std::vector<std::string>& music = fake::MusicCalls();
        for (; *musicSeen < music.size(); ++*musicSeen) {
            const std::string& c = music[*musicSeen];
            // Only what is heard: which file, started, rewound or stopped.
            if (c.rfind("RenderFile", 0) != 0 && c != "Run" && c != "Stop" && c.rfind("SetPositions", 0) != 0)
                continue;
            v.music.push_back(c);
            if (frame == v.first)
                v.entryMusic.push_back(c);
        }
        const std::vector<fake::SoundStart>& sounds = fake::SoundsStarted();
        for (; *soundsSeen < sounds.size(); ++*soundsSeen) {
            const std::string& f = sounds[*soundsSeen].file;
            v.sounds.push_back(f.substr(f.rfind('/') + 1));
        }
    }

    void CheckFrames()
    {
        for (const auto& [name, frame] : captured) {
            const std::string golden = kFramesDir + "/" + name + ".png";
            if (Regenerating()) {
                EXPECT_TRUE(WriteFramePng(golden, frame)) << golden;
                printf("wrote %s\n", golden.c_str());
                continue;
            }
            const std::string problem = CheckAgainstGolden(name, golden, frame, kOutDir);
            EXPECT_EQ(problem, "") << problem;
        }
    }

    std::map<std::string, Frame> captured;
    std::vector<Visit> visits;
};

std::string Join(const std::vector<std::string>& items)
{
    std::string s;
    for (const std::string& i : items)
        s += (s.empty() ? "" : ", ") + i;
    return s;
}

std::string DescribeVisits(const std::vector<Visit>& visits)
{
    std::string s;
    for (const Visit& v : visits)
        s += "scene " + std::to_string(v.scene) + " (" + std::to_string(v.param) + ") frames " +
             std::to_string(v.first) + "-" + std::to_string(v.last) + ": entry [" + Join(v.entryMusic) + "] music [" +
             Join(v.music).substr(0, 160) + "] sounds [" + Join(v.sounds).substr(0, 160) + "]\n";
    return s;
}

// How a stay's music behaves.
enum class Track {
    Continues, // nothing started: what played before goes on
    Stopped,   // the music is stopped and nothing starts
    Endless,   // the track starts and repeats at its end
    Once,      // the track starts and stops at its end
};

struct Cue {
    int scene, param;
    const char* track; // the file started on entry, or ""
    Track kind;
    std::set<std::string> sounds; // every effect the stay plays
};

// The scenes in the order the golden script visits them.
const Cue kMainRunCues[] = {
    {SceneLoading, 0, "", Track::Continues, {}},
    {SceneLogo, 0, "", Track::Stopped, {}},
    {SceneTitle, 0, "music/v_bgm01.mp3", Track::Endless, {"push.wav", "clear.wav"}},
    {SceneStage, 0, "music/v_bgm02.mp3", Track::Endless, {"pshot.wav", "hit.wav"}},
    {SceneStageClear, 0, "", Track::Continues, {}},
    {SceneStage, 0, "music/v_bgm02.mp3", Track::Endless, {"pshot.wav", "hit.wav", "phit.wav"}},
    {SceneStageClear, 0, "", Track::Continues, {}},
    {SceneStage, 0, "music/v_bgm02.mp3", Track::Endless, {"pshot.wav", "hit.wav", "phit.wav"}},
    {SceneGameOver, 0, "music/gameover.mp3", Track::Once, {"push.wav"}},
    {SceneRanking, 17, "music/v_bgm01.mp3", Track::Endless, {"push.wav"}},
    {SceneTitle, -1, "", Track::Continues, {"push.wav"}},
    {SceneRanking, -1, "", Track::Continues, {"push.wav"}},
    {SceneTitle, -1, "", Track::Continues, {"push.wav", "clear.wav"}},
    {SceneStage, 0, "music/v_bgm02.mp3", Track::Endless, {}},
};

void CheckCues(const std::vector<Visit>& visits, const Cue* cues, size_t count)
{
    ASSERT_EQ(visits.size(), count) << DescribeVisits(visits);
    for (size_t i = 0; i < count; ++i) {
        const Visit& v = visits[i];
        const Cue& c = cues[i];
        SCOPED_TRACE("stay " + std::to_string(i) + ": scene " + std::to_string(v.scene) + " from frame " +
                     std::to_string(v.first) + "\n" + DescribeVisits(visits));
        EXPECT_EQ(v.scene, c.scene);
        EXPECT_EQ(v.param, c.param);
        std::vector<std::string> renders;
        int runs = 0, stops = 0, rewinds = 0;
        for (const std::string& m : v.music) {
            if (m.rfind("RenderFile ", 0) == 0)
                renders.push_back(m.substr(11));
            runs += m == "Run";
            stops += m == "Stop";
            rewinds += m == "SetPositions 0";
        }
        const std::string track = c.track;
        switch (c.kind) {
        case Track::Continues:
            EXPECT_TRUE(renders.empty() && stops == 0) << "starts or stops the music";
            break;
        case Track::Stopped:
            EXPECT_TRUE(renders.empty() && runs == 0) << "starts music";
            EXPECT_EQ(v.entryMusic, std::vector<std::string>{"Stop"});
            break;
        case Track::Endless:
        case Track::Once: {
            // Entering: the old graph stops, the new one renders the file and runs.
            EXPECT_EQ(v.entryMusic, (std::vector<std::string>{"Stop", "RenderFile " + track, "Run"}));
            EXPECT_EQ(renders, std::vector<std::string>{track});
            if (c.kind == Track::Endless) {
                // At each end the track rewinds and runs again; nothing stops it.
                EXPECT_GE(rewinds, 1) << "the track never repeated";
                EXPECT_EQ(runs, rewinds + 1);
                EXPECT_EQ(stops, 1) << "only the old track stops";
            } else {
                // Played once: the one end stops it for good.
                EXPECT_EQ(rewinds, 0);
                EXPECT_EQ(runs, 1);
                EXPECT_EQ(stops, 2) << "the old track on entry, this one at its end";
                EXPECT_EQ(v.music.back(), "Stop");
            }
            break;
        }
        }
        EXPECT_EQ(std::set<std::string>(v.sounds.begin(), v.sounds.end()), c.sounds) << Join(v.sounds);
    }
}

TEST_F(GoldenRun, ScriptedGameFramesAndCues)
{
    Run(false);
    CheckFrames();
    CheckCues(visits, kMainRunCues, std::size(kMainRunCues));
    // The title's sounds, frame by frame: a push for each move and each toggle,
    // the start sound on the start item; moving into the quit item and back
    // is heard, choosing quit never is.
    std::vector<std::string> title;
    for (const Visit& v : visits)
        if (v.scene == SceneTitle && v.param == 0)
            title = v.sounds;
    EXPECT_EQ(Join(title), "push.wav, push.wav, push.wav, push.wav, push.wav, push.wav, push.wav, push.wav, clear.wav");
}

TEST_F(GoldenRun, EndingFramesAndCues)
{
    Run(true);
    CheckFrames();
    ASSERT_GE(visits.size(), 3u) << DescribeVisits(visits);
    const std::vector<Visit> tail(visits.end() - 3, visits.end());
    const Cue cues[] = {
        {SceneStageClear, 0, "", Track::Continues, {}},
        {SceneEnding, 0, "music/clear.mp3", Track::Once, {"push.wav"}},
        {SceneStage, 0, "music/v_bgm02.mp3", Track::Endless, {}},
    };
    CheckCues(tail, cues, std::size(cues));
    // The ending keeps the game: stage 16 with the score and lives of stage 1.
    EXPECT_EQ(gameState.level, 16);
}

// A saved ranking's best score is the high score from the first frame on.
TEST_F(GoldenRun, LoadedRankingBestScoreIsTheHighScore)
{
    RankingTable saved = RankingDefaultTable();
    saved.entries[0].score = 98765;
    saved.entries[0].level = 12;
    RankingComputeCheck(saved, saved.check);
    unsigned char bytes[kRankingFileSize];
    RankingToBytes(saved, bytes);
    WriteFile(kRankingFileName, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));

    std::vector<uint32_t> shown;
    RunGame([&](int frame) {
        shown.push_back(gameState.hiScore);
        if (frame == 3)
            quitRequested = 1;
    });
    EXPECT_EQ(shown, (std::vector<uint32_t>{98765, 98765, 98765}));
    EXPECT_EQ(rankingTable.entries[0].score, 98765u);
    EXPECT_TRUE(ErrorLines().empty()) << ReadFile("error.log");
}

} // namespace
