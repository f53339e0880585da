// The keeper of finished games without the game: the file's text and name,
// the frames of a run that go into each file, pruning a folder of them, and
// the recordings a watch refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "replay_keeper.h"
#include "replay_watch.h"
#include "temp_work_dir.h"
#include "win32.h"

namespace {

using qzplat::ReplayFacts;
namespace fs = std::filesystem;

// 2026-12-17 08:35:12 UTC, read in a zone one hour east.
constexpr time_t kWhen = 1797496512;

class ZoneOneHourEast : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "XYZ-1", 1);
        tzset();
        ASSERT_TRUE(dir.Enter("qz_keeper"));
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    TempWorkDir dir;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

void Touch(const std::string& path)
{
    std::ofstream(path) << "1 2 z\n";
}

TEST_F(ZoneOneHourEast, FileHasTheHeaderThenTheSpansAndIsNamedByLocalTimeScoreAndStage)
{
    ReplayFacts facts;
    facts.score = 12345;
    facts.stage = 3;
    facts.frames = 4321;
    facts.when = kWhen;
    const std::vector<ScriptSpan> spans = {{20, 21, 0x10}, {30, 30, 0}, {40, 45, 0x0001 | 0x0100 | 0x0200}};
    EXPECT_EQ(qzplat::ReplayFileText(facts, spans), "# quilzold replay\n"
                                                    "# version 1.0\n"
                                                    "# date 2026-12-17T09:35:12+01:00\n"
                                                    "# score 12345\n"
                                                    "# stage 3\n"
                                                    "# frames 4321\n"
                                                    "20 21 z\n"
                                                    "40 45 left return space\n");
    EXPECT_EQ(qzplat::ReplayFileStem(facts), "2026-12-17_093512_12345_s3");

    // Two games in one second: the second gets _2, then _3; the folder is
    // made on the first and no temporary file stays.
    std::string error;
    EXPECT_EQ(qzplat::ReplayWrite("replays", facts, "a", &error), "replays/2026-12-17_093512_12345_s3.txt") << error;
    EXPECT_EQ(qzplat::ReplayWrite("replays", facts, "b", &error), "replays/2026-12-17_093512_12345_s3_2.txt");
    EXPECT_EQ(qzplat::ReplayWrite("replays", facts, "c", &error), "replays/2026-12-17_093512_12345_s3_3.txt");
    EXPECT_EQ(ReadAll("replays/2026-12-17_093512_12345_s3_2.txt"), "b");
    EXPECT_EQ(Names("replays").size(), 3u);

    // A folder that cannot be made is an error, not a crash.
    Touch("blocked");
    EXPECT_EQ(qzplat::ReplayWrite("blocked", facts, "a", &error), "");
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

TEST(ReplayNames, OnlyTheKeepersNamesAreKeptNames)
{
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"2026-12-17_093512_12345_s3.txt", true},
        {"2026-12-17_093512_0_s1_2.txt", true},
        {"2026-12-17_093512_4294967295_s15_17.txt", true},
        {"2026-12-17_093512_12345_s3.txt.tmp", false},
        {"2026-12-17_093512_12345_s3_1.txt", false}, // the first has no number
        {"2026-12-17_093512_12345_3.txt", false},
        {"2026-12-17_93512_12345_s3.txt", false},
        {"2026-12-17_093512_4294967296_s3.txt", false},
        {"notes.txt", false},
        {"2026-12-17_093512_12345_s3.TXT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qzplat::ReplayIsKeptName(c.name), c.kept) << c.name;
}

TEST_F(ZoneOneHourEast, PruningKeepsTheNewestFiftyAndEveryRankedResult)
{
    fs::create_directory("replays");
    // 60 games a minute apart, oldest first: game i scored 100 * i on stage i % 7 + 1.
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        ReplayFacts f;
        f.when = kWhen + 60 * i;
        f.score = 100u * static_cast<uint32_t>(i);
        f.stage = i % 7 + 1;
        names.push_back(qzplat::ReplayFileStem(f) + ".txt");
        Touch("replays/" + names.back());
    }
    // Two games in game 10's second, on the edge of the newest fifty: the
    // numbered one is the newer and is kept.
    ReplayFacts twin;
    twin.when = kWhen + 60 * 10;
    twin.score = 1000;
    twin.stage = 10 % 7 + 1;
    Touch("replays/" + qzplat::ReplayFileStem(twin) + "_2.txt");
    // Not the keeper's: never removed.
    Touch("replays/notes.txt");
    Touch("replays/" + names[0] + ".tmp");

    // Game 3's result (300, stage 4) is ranked; so is a result of game 5's
    // score on another stage, which keeps nothing.
    qzplat::ReplayPrune("replays", qzplat::kReplaysKeptNewest, {{300, 4}, {500, 1}, {999999, 9}});
    const std::set<std::string> left = Names("replays");
    std::set<std::string> want = {"notes.txt", names[0] + ".tmp", names[3],
                                  qzplat::ReplayFileStem(twin) + "_2.txt"};
    // The newest fifty: games 11 to 59 and game 10's twin.
    for (int i = 11; i < 60; ++i)
        want.insert(names[i]);
    EXPECT_EQ(left, want);
}

// A run's frames as the game would report them, for the keeper without a game.
GamePhase phases[200];
uint32_t scores[200];
uint32_t currentFrame;
GameProgress ScriptedProgress()
{
    return GameProgress{phases[currentFrame], scores[currentFrame], 2};
}
int NoRanking(uint32_t*, int32_t*, int) { return 0; }
time_t FixedClock(time_t* out)
{
    if (out != nullptr)
        *out = kWhen;
    return kWhen;
}

TEST_F(ZoneOneHourEast, EachGamesFileIsTheRunsStartThenThatGameMovedBackToTheFirstGamesStart)
{
    // Frames 1-9 logo and title, game 1 at 10-19 (over at 20), title 21-39,
    // game 2 at 40-59 (over at 60), title, game 3 from 80 still in play at the end.
    for (uint32_t f = 0; f < 200; ++f) {
        phases[f] = GamePhase::Elsewhere;
        if ((f >= 10 && f < 20) || (f >= 40 && f < 60) || f >= 80)
            phases[f] = GamePhase::InPlay;
        if (f == 20 || f == 60)
            phases[f] = GamePhase::Over;
        if (f == 21 || f == 61)
            phases[f] = GamePhase::Over; // the game-over screen stays a while
        scores[f] = f < 40 ? 700 : 900;
    }
    const ScriptKeySet z = 0x10, left = 0x01, down = 0x08;
    std::vector<std::pair<uint32_t, ScriptKeySet>> keys = {
        {3, z}, {4, z}, {9, z}, {12, left}, {13, left}, {20, z}, {30, down}, {39, z}, {41, left}, {59, left}, {60, z},
    };
    qzplat::ReplayKeeper keeper(ScriptedProgress, NoRanking, "replays");
    keeper.SetClock(FixedClock);
    std::vector<std::string> kept;
    keeper.OnKept([&](const std::string& path) { kept.push_back(path); });
    for (currentFrame = 1; currentFrame < 120; ++currentFrame) {
        ScriptKeySet k = 0;
        for (const auto& [f, held] : keys)
            if (f == currentFrame)
                k = held;
        keeper.Frame(currentFrame, k);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], "replays/2026-12-17_093512_700_s2.txt");
    EXPECT_EQ(kept[1], "replays/2026-12-17_093512_900_s2.txt");
    const std::string header = "# quilzold replay\n# version 1.0\n# date 2026-12-17T09:35:12+01:00\n";
    EXPECT_EQ(ReadAll(kept[0]), header + "# score 700\n# stage 2\n# frames 20\n3 4 z\n9 9 z\n12 13 left\n20 20 z\n");
    // Game 2 began at 40: its frames 40-60 become 10-30 after the run's own 1-9.
    EXPECT_EQ(ReadAll(kept[1]), header + "# score 900\n# stage 2\n# frames 30\n3 4 z\n9 9 z\n11 11 left\n29 29 left\n"
                                         "30 30 z\n");
}

TEST_F(ZoneOneHourEast, AFileThatCannotBeWrittenIsOneLineInTheErrorLog)
{
    for (uint32_t f = 0; f < 200; ++f)
        phases[f] = f >= 5 && f < 10 ? GamePhase::InPlay : f == 10 ? GamePhase::Over : GamePhase::Elsewhere;
    Touch("replays"); // a file where the folder goes
    qzplat::ReplayKeeper keeper(ScriptedProgress, NoRanking, "replays");
    int told = 0;
    keeper.OnKept([&](const std::string&) { ++told; });
    for (currentFrame = 1; currentFrame < 20; ++currentFrame)
        keeper.Frame(currentFrame, 0x10);
    EXPECT_EQ(told, 0);
    const std::string log = ReadAll("error.log");
    EXPECT_NE(log.find("the game's replay was not kept: cannot make replays"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(ZoneOneHourEast, AWatchRefusesWhatIsNoRecordingAndSaysWhy)
{
    std::ofstream("good.txt") << "# quilzold replay\n# score 5\n# some-new-key value\n10 20 z\n";
    std::ofstream("bad_line.txt") << "# quilzold replay\n10 20 z\n30 x40 left\n";
    std::ofstream("bad_key.txt") << "10 20 jump\n";
    std::ofstream("no_keys.txt") << "# quilzold replay\n# score 5\n";
    std::ofstream("binary.txt") << std::string("10 20 z\n\0\x89PNG", 12);
    fs::create_directory("folder.txt");
    {
        const int fd = open("huge.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 64L << 20), 0);
        close(fd);
    }
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"bad_line.txt", "bad_line.txt: damaged or not a recording: line 3"},
        {"bad_key.txt", "bad_key.txt: damaged or not a recording: line 1: unknown key \"jump\""},
        {"no_keys.txt", "no_keys.txt: not a recording (it holds no keys)"},
        {"binary.txt", "binary.txt: not a recording (it holds binary data)"},
        {"folder.txt", "folder.txt: not a recording (not a regular file)"},
        {"huge.txt", "huge.txt: not a recording (larger than any game's)"},
        {"missing.txt", "missing.txt: No such file or directory"},
    };
    InputScript script;
    std::string error;
    EXPECT_TRUE(qzplat::ReplayLoadForWatching("good.txt", &script, &error)) << error;
    EXPECT_EQ(script.KeysAt(15), 0x10);
    for (const auto& [file, says] : refused) {
        error.clear();
        EXPECT_FALSE(qzplat::ReplayLoadForWatching(file.c_str(), &script, &error)) << file;
        EXPECT_EQ(error.rfind(says, 0), 0u) << error;
    }
}

TEST(ReplayKeys, KeysBoundElsewhereAreWrittenAsTheDefaultsTheyStandFor)
{
    const GameKeyboardBindings defaults = {{0xC8, 0xD0, 0xCB, 0xCD, 0x2C, 0x2D, 0x2E, 0x2F}, true, true, true};
    // W S A D, button 1 on Space, button 2 on Return (which then is no
    // second button 1).
    const GameKeyboardBindings wasd = {{0x11, 0x1F, 0x1E, 0x20, 0x39, 0x1C, 0x2E, 0x2F}, false, true, true};
    GameKeyboardBindings padsOnly = defaults;
    padsOnly.keyboardRead = false;
    const ScriptKeySet left = 1, right = 2, up = 4, down = 8, z = 16, x = 32, c = 64;
    const struct {
        const GameKeyboardBindings* bindings;
        std::vector<unsigned char> held;
        ScriptKeySet keys;
    } cases[] = {
        {&defaults, {0xCB, 0x2C}, left | z},
        {&defaults, {0x1C}, z},             // Return is button 1 too
        {&defaults, {0x39, 0xC8}, z | up},  // and Space
        {&defaults, {0x11, 0x1E}, 0},       // keys bound to nothing
        {&wasd, {0x1E, 0x11}, left | up},
        {&wasd, {0x20, 0x1F, 0x2E}, right | down | c},
        {&wasd, {0x39}, z},
        {&wasd, {0x1C}, x},
        {&wasd, {0xCB, 0xCD, 0x2C}, 0},     // the arrows and Z do nothing there
        {&padsOnly, {0xCB, 0x2C}, 0},       // the keyboard is not read
    };
    for (const auto& c : cases) {
        unsigned char state[256] = {};
        for (unsigned char code : c.held)
            state[code] = 0x80;
        EXPECT_EQ(qzplat::ReplayKeysOfKeyboard(state, *c.bindings), c.keys) << int(c.held[0]);
    }
}

TEST(ReplayWatch, TheViewersKeysAreOnlyTheWatchsControls)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("1 5 z\n", nullptr));
    qzplat::ReplayWatch watch([] { return GameProgress{GamePhase::Elsewhere, 0, 1}; }, script, "x.txt");
    EXPECT_TRUE(watch.Key(VK_ESCAPE, true, false).end);
    EXPECT_FALSE(watch.Key(VK_ESCAPE, false, false).end);
    EXPECT_EQ(watch.Key(VK_F8, true, false).virtualKey, VK_F8);
    EXPECT_EQ(watch.Key(VK_F8, true, true).virtualKey, 0); // a held key's repeats
    EXPECT_EQ(watch.Key(VK_F8, true, false).virtualKey, VK_F2);
    EXPECT_EQ(watch.Key('P', true, false).virtualKey, 'P');
    for (int vk : {int{'Z'}, int{'X'}, VK_RETURN, VK_SPACE, VK_LEFT, VK_F3, VK_F4, VK_F2}) {
        const qzplat::WatchKeyAction a = watch.Key(vk, true, false);
        EXPECT_FALSE(a.end);
        EXPECT_EQ(a.virtualKey, 0) << vk;
    }
}

GamePhase watchPhase;
GameProgress WatchProgress()
{
    return GameProgress{watchPhase, 4200, 3};
}

TEST(ReplayWatch, EndsOnTheGameOverScreenOnceTheKeysAreSpent)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("1 100 z\n", nullptr));
    qzplat::ReplayWatch watch(WatchProgress, script, "x.txt");
    uint32_t f = 1;
    watchPhase = GamePhase::InPlay;
    for (; f < 90; ++f)
        ASSERT_FALSE(watch.Frame(f));
    watchPhase = GamePhase::Over;
    uint32_t endFrame = 0;
    for (; f < 1000 && endFrame == 0; ++f)
        if (watch.Frame(f))
            endFrame = f;
    // The keys run to 100, then the game-over screen shows for four seconds.
    EXPECT_EQ(endFrame, 100 + qzplat::ReplayWatch::kGameOverFrames);
    EXPECT_EQ(watch.Summary(), "quilzold: x.txt: game over at frame 90, score 4200, stage 3");
}

} // namespace
