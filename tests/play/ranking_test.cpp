// The ranking table: insertion, the file with its check words, damaged files,
// and saves that survive being killed at any moment.
#include "game_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "play/ranking.h"

namespace {

class RankingTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        rankingTable = RankingDefaultTable();
    }
    static bool LoadedCleanly()
    {
        RankingLoad();
        for (const std::string& line : ErrorLines())
            if (line.find("Ranking Data Error!") != std::string::npos)
                return false;
        return true;
    }
};

void PutLe(std::string* out, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out->push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
}

// The file of the built-in table, worked out from its description: scores
// 5000 down by 200, levels 5 down by one every four lines, and each check
// word the XOR of (field + line index).
std::string DefaultFileBytes()
{
    std::string bytes;
    uint32_t checkRank = 0, checkScore = 0, checkLevel = 0;
    for (uint32_t i = 0; i < 20; ++i) {
        const uint32_t rank = i + 1, score = 5000 - 200 * i, level = 5 - i / 4;
        PutLe(&bytes, rank);
        PutLe(&bytes, score);
        PutLe(&bytes, level);
        PutLe(&bytes, 0);
        checkRank ^= rank + i;
        checkScore ^= score + i;
        checkLevel ^= level + i;
    }
    PutLe(&bytes, checkRank);
    PutLe(&bytes, checkScore);
    PutLe(&bytes, checkLevel);
    PutLe(&bytes, 0);
    return bytes;
}

TEST_F(RankingTest, DefaultTableIsSavedAsWorkedOutByHand)
{
    RankingSave();
    const std::string bytes = ReadFile("ranking.qzr");
    ASSERT_EQ(bytes.size(), 336u);
    EXPECT_EQ(bytes, DefaultFileBytes());
    // The replacement file is renamed into place, never left beside it.
    EXPECT_FALSE(FileExists("ranking.qzr.tmp"));
}

struct InsertCase {
    const char* name;
    uint32_t score;
    int level;
    int place;
    // Expected (score, level, rank) of some lines afterwards.
    std::vector<std::tuple<int, uint32_t, int, int>> lines;
};

TEST_F(RankingTest, InsertSinksTheResultIntoPlace)
{
    const InsertCase cases[] = {
        {"equal score goes below the older one", 4800, 3, 3,
         {{1, 4800, 5, 2}, {2, 4800, 3, 2}, {3, 4600, 5, 4}, {19, 1400, 1, 20}}},
        {"equal score and level: the older line's place", 4800, 5, 2, {{1, 4800, 5, 2}, {2, 4800, 5, 2}}},
        {"a new best", 9000, 7, 1, {{0, 9000, 7, 1}, {1, 5000, 5, 2}, {19, 1400, 1, 20}}},
        {"too low to enter", 100, 1, 0, {{0, 5000, 5, 1}, {19, 1200, 1, 20}}},
        {"last place is taken by an equal older line", 1200, 1, 20, {{19, 1200, 1, 20}}},
        {"between two lines", 1300, 2, 20, {{18, 1400, 1, 19}, {19, 1300, 2, 20}}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        rankingTable = RankingDefaultTable();
        EXPECT_EQ(RankingInsert(c.score, c.level), c.place);
        for (const auto& [index, score, level, rank] : c.lines) {
            SCOPED_TRACE(index);
            EXPECT_EQ(rankingTable.entries[index].score, score);
            EXPECT_EQ(rankingTable.entries[index].level, level);
            EXPECT_EQ(rankingTable.entries[index].rank, rank);
        }
    }
    // Too low to enter changes nothing at all.
    rankingTable = RankingDefaultTable();
    RankingInsert(100, 1);
    const RankingTable defaults = RankingDefaultTable();
    EXPECT_EQ(memcmp(&rankingTable, &defaults, sizeof defaults), 0);
}

TEST_F(RankingTest, SavedTableReadsBackAndKeepsItsReservedWord)
{
    std::string bytes = DefaultFileBytes();
    bytes[332] = 0x5A; // the word after the check words is kept as read
    WriteFile("ranking.qzr", bytes);
    ASSERT_TRUE(LoadedCleanly());
    RankingInsert(7777, 9);
    RankingSave();
    rankingTable = RankingDefaultTable();
    ASSERT_TRUE(LoadedCleanly());
    EXPECT_EQ(rankingTable.entries[0].score, 7777u);
    EXPECT_EQ(rankingTable.entries[0].level, 9);
    EXPECT_EQ(rankingTable.entries[1].rank, 2);
    EXPECT_EQ(static_cast<unsigned char>(ReadFile("ranking.qzr")[332]), 0x5A);
}

TEST_F(RankingTest, DamagedFilesRestoreTheDefaultsWithTheMessage)
{
    // A valid file with a result the defaults do not have, then damaged.
    RankingInsert(8888, 6);
    RankingSave();
    const std::string good = ReadFile("ranking.qzr");
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x01);
        return b;
    };
    const Damage cases[] = {
        {"rank byte", flip(16 * 3)},
        {"score byte", flip(16 * 0 + 4)},
        {"high score byte", flip(16 * 7 + 6)},
        {"level byte", flip(16 * 19 + 8)},
        {"check word", flip(324)},
        {"truncated", good.substr(0, 335)},
        {"half a file", good.substr(0, 160)},
        {"empty", ""},
        {"longer, its first table damaged", flip(324) + good},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("error.log");
        WriteFile("ranking.qzr", c.bytes);
        rankingTable = RankingDefaultTable();
        EXPECT_FALSE(LoadedCleanly());
        // One message, one line: the next message starts on a line of its own.
        EXPECT_EQ(ReadFile("error.log"), "Ranking Data Error!\n");
        const RankingTable defaults = RankingDefaultTable();
        EXPECT_EQ(memcmp(&rankingTable, &defaults, sizeof defaults), 0);
    }
    // The undamaged file loads.
    WriteFile("ranking.qzr", good);
    unlink("error.log");
    EXPECT_TRUE(LoadedCleanly());
    EXPECT_EQ(rankingTable.entries[0].score, 8888u);
}

// The file is read as one block of the table's size: whatever follows a good
// table is not looked at, and the next save writes the table's size again.
TEST_F(RankingTest, ALongerFileIsReadAsItsFirstTable)
{
    RankingInsert(8888, 6);
    RankingSave();
    const std::string good = ReadFile("ranking.qzr");
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"one byte more", std::string(1, '\0')},
        {"twice the table", good},
        {"text after it", std::string(1000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("ranking.qzr", good + c.tail);
        unlink("error.log");
        rankingTable = RankingDefaultTable();
        EXPECT_TRUE(LoadedCleanly());
        EXPECT_EQ(rankingTable.entries[0].score, 8888u);
        EXPECT_EQ(rankingTable.entries[0].level, 6);
        RankingSave();
        EXPECT_EQ(ReadFile("ranking.qzr"), good);
    }
}

TEST_F(RankingTest, AReplacementLeftByAKilledSaveIsRemovedAtStart)
{
    RankingInsert(8888, 6);
    RankingSave();
    const std::string good = ReadFile("ranking.qzr");
    rankingTable = RankingDefaultTable();
    RankingSave();
    const std::string defaults = ReadFile("ranking.qzr");
    // Killed after writing its replacement, before renaming it.
    WriteFile("ranking.qzr.tmp", defaults);
    WriteFile("ranking.qzr", good);
    EXPECT_TRUE(LoadedCleanly());
    EXPECT_FALSE(FileExists("ranking.qzr.tmp"));
    EXPECT_EQ(ReadFile("ranking.qzr"), good);
    EXPECT_EQ(rankingTable.entries[0].score, 8888u);
}

// Saves into folders and files that refuse writing, in a child process that
// is not allowed to write them (the test may run as root, which could). The
// child saves a table with 7777 on top over a file holding the defaults.
TEST_F(RankingTest, SavesThatTheFolderOrTheFileRefuse)
{
    rankingTable = RankingDefaultTable();
    RankingSave();
    const std::string old = ReadFile("ranking.qzr");
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode; // 0: no ranking.qzr at all
        bool fileSizeLimit; // writes beyond 100 bytes fail, as on a full disk
        bool saved;
    };
    const Case cases[] = {
        {"writable folder and file", 0777, 0666, false, true},
        {"read-only folder, writable file: written in place", 0555, 0666, false, true},
        {"read-only folder and file", 0555, 0444, false, false},
        {"read-only folder, no file", 0555, 0, false, false},
        {"full disk", 0777, 0666, true, false},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chmod(".", 0777);
        for (const char* name : {"ranking.qzr", "ranking.qzr.tmp", "error.log", "stderr.txt"})
            unlink(name);
        if (c.fileMode != 0) {
            WriteFile("ranking.qzr", old);
            chmod("ranking.qzr", c.fileMode);
        }
        // The messages' files exist beforehand and stay writable.
        for (const char* name : {"error.log", "stderr.txt"}) {
            WriteFile(name, "");
            chmod(name, 0666);
        }
        chmod(".", c.folderMode);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            const int err = open("stderr.txt", O_WRONLY | O_APPEND);
            if (err < 0 || dup2(err, 2) < 0)
                _exit(4);
            if (c.fileSizeLimit) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{100, 100};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            rankingTable = RankingDefaultTable();
            RankingInsert(7777, 9);
            RankingSave();
            // What the ranking screen tells the player.
            _exit((RankingSaveFailure() == 0) == c.saved ? 0 : 5);
        }
        int status = 0;
        waitpid(child, &status, 0);
        chmod(".", 0777);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(FileExists("ranking.qzr.tmp"));
        const std::vector<std::string> logged = ErrorLines();
        const std::string err = ReadFile("stderr.txt");
        if (c.saved) {
            EXPECT_EQ(ReadFile("ranking.qzr").size(), 336u);
            unlink("error.log");
            rankingTable = RankingDefaultTable();
            EXPECT_TRUE(LoadedCleanly());
            EXPECT_EQ(rankingTable.entries[0].score, 7777u);
            EXPECT_TRUE(logged.empty());
            EXPECT_EQ(err, "");
        } else {
            // The old file untouched, and one line in each place.
            EXPECT_EQ(FileExists("ranking.qzr"), c.fileMode != 0);
            if (c.fileMode != 0)
                EXPECT_EQ(ReadFile("ranking.qzr"), old);
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].rfind("Ranking Data Save Error! ranking.qzr: ", 0), 0u) << logged[0];
            EXPECT_EQ(err, "quilzold: " + logged[0] + "\n");
        }
    }
}

// A file that exists but cannot be read is not damaged: the run plays with
// the defaults, says so once, and never writes over it (not at the game-over
// entry, not at shutdown). In a child process that is not allowed to read it.
TEST_F(RankingTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    RankingInsert(8888, 6);
    RankingSave();
    const std::string good = ReadFile("ranking.qzr");
    struct Case {
        const char* name;
        bool folder; // a folder named ranking.qzr instead of the file
        mode_t fileMode;
        const char* reason;
    };
    const Case cases[] = {
        {"permission denied", false, 0200, "Permission denied"},
        {"no permissions at all", false, 0000, "Permission denied"},
        {"a folder in its place", true, 0755, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chmod("ranking.qzr", 0644);
        unlink("ranking.qzr");
        rmdir("ranking.qzr");
        for (const char* name : {"error.log", "stderr.txt", "ranking.qzr.damaged"})
            unlink(name);
        if (c.folder) {
            ASSERT_EQ(mkdir("ranking.qzr", c.fileMode), 0);
        } else {
            WriteFile("ranking.qzr", good);
            chmod("ranking.qzr", c.fileMode);
        }
        for (const char* name : {"error.log", "stderr.txt"}) {
            WriteFile(name, "");
            chmod(name, 0666);
        }
        chmod(".", 0777);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            const int err = open("stderr.txt", O_WRONLY | O_APPEND);
            if (err < 0 || dup2(err, 2) < 0)
                _exit(4);
            rankingTable = RankingDefaultTable();
            RankingLoad();
            if (rankingTable.entries[0].score != 5000 || !RankingFileUnreadable())
                _exit(5);
            RankingInsert(7777, 9);
            RankingSave(); // the game-over entry
            RankingSave(); // the shutdown
            _exit(RankingSaveFailure() != 0 ? 0 : 6);
        }
        int status = 0;
        waitpid(child, &status, 0);
        chmod(".", 0777);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (c.folder) {
            struct stat st{};
            EXPECT_TRUE(stat("ranking.qzr", &st) == 0 && S_ISDIR(st.st_mode));
        } else {
            chmod("ranking.qzr", 0644);
            EXPECT_EQ(ReadFile("ranking.qzr"), good);
        }
        EXPECT_FALSE(FileExists("ranking.qzr.tmp"));
        EXPECT_FALSE(FileExists("ranking.qzr.damaged"));
        const std::vector<std::string> logged = ErrorLines();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], std::string("Ranking Data Read Error! ranking.qzr: ") + c.reason);
        EXPECT_NE(ReadFile("stderr.txt").find(logged[0]), std::string::npos);
    }
    chmod("ranking.qzr", 0644);
    rmdir("ranking.qzr");
}

// A damaged table is kept once, as ranking.qzr.damaged, before the first save
// replaces it; an older kept file is replaced; a missing or empty file keeps
// nothing.
TEST_F(RankingTest, ADamagedFileIsKeptAsideBeforeItIsReplaced)
{
    RankingInsert(8888, 6);
    RankingSave();
    const std::string good = ReadFile("ranking.qzr");
    std::string flipped = good;
    flipped[4] ^= 1;
    const struct {
        const char* name;
        bool exists;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"19 whole rows (335 bytes)", true, good.substr(0, 335), true},
        {"a flipped score byte", true, flipped, true},
        {"longer and damaged", true, flipped + std::string(5000, 'x'), true},
        {"empty", true, "", false},
        {"no file", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("ranking.qzr");
        unlink("error.log");
        WriteFile("ranking.qzr.damaged", "an older damaged table");
        if (c.exists)
            WriteFile("ranking.qzr", c.bytes);
        rankingTable = RankingDefaultTable();
        EXPECT_FALSE(LoadedCleanly());
        EXPECT_EQ(ReadFile("error.log"), "Ranking Data Error!\n");
        RankingInsert(7777, 9);
        RankingSave();
        EXPECT_EQ(RankingSaveFailure(), 0);
        EXPECT_EQ(ReadFile("ranking.qzr.damaged"), c.kept ? c.bytes : "an older damaged table");
        // Kept once: the next save in the run leaves it.
        WriteFile("ranking.qzr.damaged", "moved by the player");
        RankingSave();
        EXPECT_EQ(ReadFile("ranking.qzr.damaged"), "moved by the player");
        unlink("error.log");
        rankingTable = RankingDefaultTable();
        EXPECT_TRUE(LoadedCleanly());
        EXPECT_EQ(rankingTable.entries[0].score, 7777u);
    }
}

TEST_F(RankingTest, FirstStartWithoutAFileReportsAndKeepsTheDefaults)
{
    // The stored check words of a fresh table are 0 and the defaults' are not:
    // every start without a file writes the message.
    EXPECT_FALSE(LoadedCleanly());
    EXPECT_EQ(rankingTable.entries[0].score, 5000u);
    EXPECT_EQ(rankingTable.entries[19].score, 1200u);
}

// A save killed at any moment leaves the old table or the new one.
TEST_F(RankingTest, SaveKilledAtRandomMomentsNeverTearsTheFile)
{
    RankingSave();
    std::mt19937 rng(20261216);
    for (int round = 0; round < 100; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (uint32_t n = 0;; ++n) {
                RankingInsert(6000 + n, static_cast<int>(n % 50));
                RankingSave();
            }
        }
        usleep(std::uniform_int_distribution<int>(200, 5000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        SCOPED_TRACE(round);
        ASSERT_TRUE(FileExists("ranking.qzr"));
        const std::string bytes = ReadFile("ranking.qzr");
        ASSERT_EQ(bytes.size(), 336u);
        unlink("error.log");
        rankingTable = RankingDefaultTable();
        ASSERT_TRUE(LoadedCleanly());
    }
}

} // namespace
