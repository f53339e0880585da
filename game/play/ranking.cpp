// The ranking table and its file.
#include "play/ranking.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "file_read.h"
#include "gfx/logs.h"

const char* const kRankingFileName = "ranking.qzr";

RankingTable rankingTable = RankingDefaultTable();

namespace {

const char* const kRankingTempName = "ranking.qzr.tmp";
const char* const kRankingDamagedName = "ranking.qzr.damaged";

bool rankingLoaded;
// The file exists but could not be read (its errno): it is not damaged, so
// this run plays with the defaults and never writes over it.
int rankingReadError;
// The file read was damaged and has not been kept aside yet.
bool rankingDamagedUnkept;
// The errno of the last save that failed; 0 after one that worked.
int rankingSaveError;

void PutWord(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetWord(const unsigned char* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Writes the whole image from the start of an open file and syncs it; false
// (with errno set) on any failure.
bool WriteAllSynced(int fd, const unsigned char* bytes, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return fsync(fd) == 0;
}

// Writes the image to a new file and syncs it; false (with errno set) on any
// failure. tempRefused tells that the file could not even be made.
bool WriteNewFileSynced(const char* name, const unsigned char* bytes, size_t size, bool* tempRefused)
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *tempRefused = true;
        return false;
    }
    const bool written = WriteAllSynced(fd, bytes, size);
    const int saved = errno;
    const bool closed = close(fd) == 0;
    if (!written)
        errno = saved;
    return written && closed;
}

// The file as it was designed to be saved: the existing file overwritten
// where it stands. Used only when the folder takes no new file (a read-only
// folder holding a writable ranking.qzr). The bytes are written over the old
// ones before anything is cut, so a write that fails at once leaves the old
// table; a longer file is then cut to the table's size.
bool WriteInPlace(const char* name, const unsigned char* bytes, size_t size)
{
    const int fd = open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = WriteAllSynced(fd, bytes, size) && ftruncate(fd, static_cast<off_t>(size)) == 0;
    const int saved = errno;
    const bool closed = close(fd) == 0;
    if (!written)
        errno = saved;
    return written && closed;
}

// Keeps the damaged file as it is under its other name before anything is
// written over it: a hard link where the folder allows one, else a copy. An
// older kept file is replaced. False (with errno set) when it could not be kept.
bool KeepDamagedFile()
{
    if (unlink(kRankingDamagedName) != 0 && errno != ENOENT)
        return false;
    if (link(kRankingFileName, kRankingDamagedName) == 0)
        return true;
    if (errno == ENOENT)
        return true; // gone meanwhile: nothing left to keep
    // A damaged table is a few hundred bytes; a huge file is kept in part.
    std::string bytes;
    if (!FileReadBytes(kRankingFileName, 1u << 20, &bytes))
        return errno == ENOENT;
    bool refused = false;
    return WriteNewFileSynced(kRankingDamagedName, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size(), &refused);
}

// The rename itself lives in the folder's entry: sync the folder too, so a
// power cut right after the save cannot bring the old name back.
void SyncWorkingFolder()
{
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

} // namespace

RankingTable RankingDefaultTable()
{
    RankingTable table{};
    for (int i = 0; i < kRankingEntries; ++i)
        table.entries[i] = RankingEntry{i + 1, static_cast<uint32_t>(5000 - 200 * i), 5 - i / 4, 0};
    return table;
}

void RankingComputeCheck(const RankingTable& table, uint32_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < kRankingEntries; ++i) {
        const uint32_t index = static_cast<uint32_t>(i);
        out[0] ^= static_cast<uint32_t>(table.entries[i].rank) + index;
        out[1] ^= table.entries[i].score + index;
        out[2] ^= static_cast<uint32_t>(table.entries[i].level) + index;
    }
}

void RankingToBytes(const RankingTable& table, unsigned char out[kRankingFileSize])
{
    for (int i = 0; i < kRankingEntries; ++i) {
        unsigned char* p = out + 16 * i;
        PutWord(p, static_cast<uint32_t>(table.entries[i].rank));
        PutWord(p + 4, table.entries[i].score);
        PutWord(p + 8, static_cast<uint32_t>(table.entries[i].level));
        PutWord(p + 12, static_cast<uint32_t>(table.entries[i].reserved));
    }
    for (int k = 0; k < 3; ++k)
        PutWord(out + 320 + 4 * k, table.check[k]);
    PutWord(out + 332, table.checkReserved);
}

RankingTable RankingFromBytes(const unsigned char in[kRankingFileSize])
{
    RankingTable table{};
    for (int i = 0; i < kRankingEntries; ++i) {
        const unsigned char* p = in + 16 * i;
        table.entries[i].rank = static_cast<int32_t>(GetWord(p));
        table.entries[i].score = GetWord(p + 4);
        table.entries[i].level = static_cast<int32_t>(GetWord(p + 8));
        table.entries[i].reserved = static_cast<int32_t>(GetWord(p + 12));
    }
    for (int k = 0; k < 3; ++k)
        table.check[k] = GetWord(in + 320 + 4 * k);
    table.checkReserved = GetWord(in + 332);
    return table;
}

void RankingLoad()
{
    // From here on every way out keeps the table: a lost display ends the
    // process through quick_exit, which runs this and nothing else.
    if (!rankingLoaded)
        at_quick_exit(RankingSaveOnFatalExit);
    rankingLoaded = true;
    // A save killed between writing its replacement and renaming it leaves
    // the replacement behind; ranking.qzr itself is whole either way.
    unlink(kRankingTempName);
    // The file is read over the table in memory; without a file the table
    // keeps what it holds and its check words decide.
    unsigned char bytes[kRankingFileSize];
    RankingToBytes(rankingTable, bytes);
    bool tooShort = false;
    size_t got = 0;
    rankingReadError = 0;
    rankingDamagedUnkept = false;
    rankingSaveError = 0;
    if (FILE* f = FileOpenForReading(kRankingFileName, kRankingFileSize)) {
        // One block of the table's size: whatever follows it in a longer file
        // is not read, and the next save writes the table's size again.
        got = fread(bytes, 1, sizeof bytes, f);
        tooShort = got != kRankingFileSize;
        if (ferror(f))
            rankingReadError = errno != 0 ? errno : EIO;
        fclose(f);
    } else if (errno != ENOENT) {
        rankingReadError = errno;
    }
    if (rankingReadError != 0) {
        // Not damaged, only out of reach (its permissions, a folder in its
        // place): the player's table stays as it is.
        const char* reason = rankingReadError == ENODEV ? "not a regular file" : strerror(rankingReadError);
        ErrorLogPrint("Ranking Data Read Error! %s: %s\n", kRankingFileName, reason);
        fprintf(stderr, "quilzold: Ranking Data Read Error! %s: %s (kept as it is; results are not saved)\n",
                kRankingFileName, reason);
        rankingTable = RankingDefaultTable();
        return;
    }
    RankingTable read = RankingFromBytes(bytes);
    uint32_t check[3];
    RankingComputeCheck(read, check);
    // The game only ever writes whole files: a shorter one is damaged even
    // where the check words it still holds agree.
    if (tooShort || check[0] != read.check[0] || check[1] != read.check[1] || check[2] != read.check[2]) {
        ErrorLogPrint("Ranking Data Error!\n");
        read = RankingDefaultTable();
        rankingDamagedUnkept = got > 0;
    }
    rankingTable = read;
}

int RankingSaveFailure()
{
    return rankingSaveError;
}

bool RankingFileUnreadable()
{
    return rankingReadError != 0;
}

void RankingSave()
{
    if (rankingReadError != 0) {
        rankingSaveError = rankingReadError;
        return;
    }
    if (rankingDamagedUnkept) {
        if (!KeepDamagedFile()) {
            rankingSaveError = errno;
            ErrorLogPrint("Ranking Data Save Error! %s: %s\n", kRankingDamagedName, strerror(rankingSaveError));
            fprintf(stderr, "quilzold: Ranking Data Save Error! %s: %s\n", kRankingDamagedName,
                    strerror(rankingSaveError));
            return;
        }
        rankingDamagedUnkept = false;
    }
    RankingComputeCheck(rankingTable, rankingTable.check);
    unsigned char bytes[kRankingFileSize];
    RankingToBytes(rankingTable, bytes);
    bool tempRefused = false;
    if (WriteNewFileSynced(kRankingTempName, bytes, sizeof bytes, &tempRefused) &&
        rename(kRankingTempName, kRankingFileName) == 0) {
        SyncWorkingFolder();
        rankingSaveError = 0;
        return;
    }
    int error = errno;
    if (!tempRefused)
        unlink(kRankingTempName);
    // A folder that takes no new file may still hold a writable ranking.qzr.
    if (tempRefused && WriteInPlace(kRankingFileName, bytes, sizeof bytes)) {
        rankingSaveError = 0;
        return;
    }
    if (tempRefused && errno != ENOENT)
        error = errno;
    // The old file is kept as it was; the player is told the result is not.
    rankingSaveError = error != 0 ? error : EIO;
    ErrorLogPrint("Ranking Data Save Error! %s: %s\n", kRankingFileName, strerror(error));
    fprintf(stderr, "quilzold: Ranking Data Save Error! %s: %s\n", kRankingFileName, strerror(error));
}

void RankingSaveOnFatalExit()
{
    if (rankingLoaded)
        RankingSave();
}

int RankingInsert(uint32_t score, int level)
{
    // The new result sinks into place; the old last entry drops out. An equal
    // score goes below the older one. Ranks stay with their lines.
    uint32_t carryScore = score;
    int32_t carryLevel = level;
    for (RankingEntry& e : rankingTable.entries) {
        if (e.score < carryScore) {
            const uint32_t s = e.score;
            const int32_t l = e.level;
            e.score = carryScore;
            e.level = carryLevel;
            carryScore = s;
            carryLevel = l;
        }
    }
    uint32_t current = rankingTable.entries[0].score;
    int place = 1;
    for (int i = 0; i < kRankingEntries; ++i) {
        if (current > rankingTable.entries[i].score) {
            place = i + 1;
            current = rankingTable.entries[i].score;
        }
        rankingTable.entries[i].rank = place;
    }
    for (int i = 0; i < kRankingEntries; ++i)
        if (rankingTable.entries[i].score == score && rankingTable.entries[i].level == level)
            return i + 1;
    return 0;
}
