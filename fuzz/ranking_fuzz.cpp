// libFuzzer target: the ranking reader on any file content. Whatever it reads,
// the table it keeps either passes its own check or is the built-in default,
// and a table it keeps is the file's first 336 bytes.
#include "play/ranking.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "win32.h"

// The log's clean-up at start-up is not reached from here.
BOOL DeleteFileA(const char*) { return FALSE; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes its fixed name from the working folder, the run's own
    // output folder (libFuzzer keeps its corpus there by relative name, so the
    // folder must not change).
    if (FILE* f = std::fopen(kRankingFileName, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    unlink("error.log");

    rankingTable = RankingDefaultTable();
    RankingLoad();
    uint32_t check[3];
    RankingComputeCheck(rankingTable, check);
    const RankingTable defaults = RankingDefaultTable();
    const bool isDefault = std::memcmp(&rankingTable, &defaults, sizeof defaults) == 0;
    const bool passes = check[0] == rankingTable.check[0] && check[1] == rankingTable.check[1] &&
                        check[2] == rankingTable.check[2];
    if (!isDefault && !passes)
        __builtin_trap();
    // A shorter file is never taken; a longer one only for its first table.
    if (!isDefault && size < kRankingFileSize)
        __builtin_trap();
    if (!isDefault) {
        const RankingTable first = RankingFromBytes(data);
        if (std::memcmp(&rankingTable, &first, sizeof first) != 0)
            __builtin_trap();
    }
    // Entering a result never leaves the table.
    const int place = RankingInsert(size > 4 ? data[0] | data[1] << 8 | data[2] << 16 : 0, static_cast<int>(size));
    if (place < 0 || place > kRankingEntries)
        __builtin_trap();
    return 0;
}
