// The twenty best results (score and stage reached), the check-worded file
// "ranking.qzr" they live in, and the ranking scene that shows them.
#pragma once

#include <cstddef>
#include <cstdint>

struct RankingEntry {
    int32_t rank; // place shown, 1-based; equal scores share a place
    uint32_t score;
    int32_t level;
    int32_t reserved;
};

constexpr int kRankingEntries = 20;

struct RankingTable {
    RankingEntry entries[kRankingEntries];
    uint32_t check[3];
    uint32_t checkReserved; // kept as read, written back unchanged
};

constexpr size_t kRankingFileSize = 336;
extern const char* const kRankingFileName;

extern RankingTable rankingTable;
extern unsigned rankingFrame;

// The built-in table: 5000, 4800, ... 1200 with levels 5, 5, 5, 5, 4 ... 1 and
// check words 0.
RankingTable RankingDefaultTable();
// The three check words of a table's entries.
void RankingComputeCheck(const RankingTable& table, uint32_t out[3]);
// The file image of a table, little-endian, and back.
void RankingToBytes(const RankingTable& table, unsigned char out[kRankingFileSize]);
RankingTable RankingFromBytes(const unsigned char in[kRankingFileSize]);

// Reads the first 336 bytes of "ranking.qzr"; a missing, damaged or shorter
// file leaves the default table and writes "Ranking Data Error!" to error.log.
// A damaged file is kept as "ranking.qzr.damaged" before the first save
// replaces it. A file that exists but cannot be read (permission denied) is
// no damaged one: the defaults are played, one line says so, and it is never
// written over in this run. A replacement left behind by a save that was
// killed is removed.
void RankingLoad();
// Writes the table with fresh check words. The file is replaced in one step
// (written beside it, synced, renamed over it), so a crash or power cut leaves
// the old table or the new one, never a torn file. A folder that takes no new
// file but holds a writable ranking.qzr gets it overwritten in place. A save
// that cannot be made leaves the old file and says so in one line of
// error.log and on stderr.
void RankingSave();
// The errno of the last save that failed (the ranking screen tells the
// player), 0 when the last one worked or none failed yet. A file that could
// not be read is never written in that run: its saves fail with the read's
// errno.
int RankingSaveFailure();
bool RankingFileUnreadable();
// Saves when the table was loaded in this run; for the ways out that skip the
// normal shutdown (a fatal device loss, a lost display).
void RankingSaveOnFatalExit();
// Enters a result; returns its 1-based place or 0 when it did not enter.
int RankingInsert(uint32_t score, int level);

void RankingInit();
void RankingFrame();
void RankingEnd();
