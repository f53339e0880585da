// The player's four files read at start-up (disp.ini, key.ini, options.ini,
// ranking.qzr) when something that is no small regular file stands in their
// place: a FIFO (no writer: opening it for reading would wait for ever), a
// link to /dev/zero (bytes without end) or a huge sparse file. Each reader
// ends at once with the defaults, and reads no more than a settings file's
// size. Each case runs in a child process that an alarm ends should it hang.
#include "game_fixture.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "disp_ini.h"
#include "input/input.h"
#include "options.h"
#include "play/ranking.h"

namespace {

class PlayerFilesTest : public GameTest {};

// Bytes this process has read so far (read() and its kin, from any file).
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// 0 when the reader gave the defaults; a code naming what went wrong. A huge
// regular ranking.qzr is read as its first table (all zero bytes pass the
// check words): only that the read ends and stays small counts there.
int ReadWithDefaults(const std::string& name, bool regular)
{
    if (name == "disp.ini") {
        int fullScreen = -7, textureSaving = -7;
        return DispIniRead("disp.ini", &fullScreen, &textureSaving) == 0 && fullScreen == -7 ? 0 : 10;
    }
    if (name == "key.ini") {
        KeyConfig read = KeyConfigDefaults();
        KeyConfigRead("key.ini", &read);
        const KeyConfig defaults = KeyConfigDefaults();
        return memcmp(&read, &defaults, sizeof read) == 0 ? 0 : 11;
    }
    if (name == "options.ini") {
        Options read;
        return !OptionsRead("options.ini", &read) && read.musicVolume == 100 ? 0 : 12;
    }
    rankingTable = RankingDefaultTable();
    RankingLoad();
    if (regular)
        return 0;
    if (rankingTable.entries[0].score != 5000)
        return 13;
    // What stands in its place is no table: it is never written over.
    RankingInsert(7777, 9);
    RankingSave();
    struct stat st{};
    return lstat("ranking.qzr", &st) == 0 && !S_ISREG(st.st_mode) ? 0 : 14;
}

TEST_F(PlayerFilesTest, NoFifoDeviceOrHugeFileStopsTheStart)
{
    const char* const names[] = {"disp.ini", "key.ini", "options.ini", "ranking.qzr"};
    enum Kind { Fifo, DevZero, Huge };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"a FIFO", Fifo}, {"a link to /dev/zero", DevZero}, {"a huge sparse file", Huge}};
    for (const char* name : names) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(name) + " is " + k.name);
            unlink(name);
            unlink("ranking.qzr.tmp");
            if (k.kind == Fifo) {
                ASSERT_EQ(mkfifo(name, 0644), 0);
            } else if (k.kind == DevZero) {
                ASSERT_EQ(symlink("/dev/zero", name), 0);
            } else {
                // 2 GB of zero bytes, taking no room on the disk.
                const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(ftruncate(fd, 2LL << 30), 0);
                close(fd);
            }
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A reader that hangs or spins is ended by the alarm.
                alarm(20);
                const long long before = BytesRead();
                const int result = ReadWithDefaults(name, k.kind == Huge);
                if (result != 0)
                    _exit(result);
                // A settings file's size and a little more (error.log lines).
                _exit(BytesRead() - before <= 70000 ? 0 : 20);
            }
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            if (WIFEXITED(status))
                EXPECT_EQ(WEXITSTATUS(status), 0);
            unlink(name);
        }
    }
}

} // namespace
