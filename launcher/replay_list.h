// The kept replays in the player's folder (replays/*.txt): each file's header
// lines ("# key value" at its top) read into what the settings window lists,
// newest first. A file whose header is missing or damaged is listed as
// unreadable; nothing in a file can make the listing fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folder the game keeps its finished games in, relative to the player's folder.
extern const char* const kReplayFolder;

struct ReplayHeader {
    std::string version;
    std::string date;       // as written: local time with its offset
    int64_t utcSeconds = 0; // the date as seconds since 1970 (UTC), for the order
    int64_t score = 0;
    int64_t stage = 0;
    int64_t frames = -1;    // -1 when the file does not say
};

// Reads the comment lines at the top of a replay's text. False with a short
// reason when the first line is not "# quilzold replay" or the date, score or
// stage is missing or malformed. Other comments are ignored; one of the
// header's keys given twice is refused (the file would claim two things).
bool ParseReplayHeader(const std::string& text, ReplayHeader* header, std::string* reason);

// "2026-12-17T09:35:12+09:00" (or "...Z") to seconds since 1970, UTC.
bool ParseIsoDate(const std::string& text, int64_t* utcSeconds);

struct ReplayEntry {
    std::string path;       // "replays/<file name>", never from outside the folder
    std::string fileName;
    bool readable = false;
    ReplayHeader header;    // when readable
    std::string reason;     // when not
};

// The *.txt regular files of `folder`, newest first (by the header's date;
// unreadable files after the readable ones, by name, newest name first).
// Only the head of each file is read, and only of the `limit` newest by name.
// A missing folder is an empty list.
std::vector<ReplayEntry> ListReplays(const std::string& folder, size_t limit = 1000);

// The date as the list shows it: "2026-12-17 09:35" (the player's local time,
// as the game wrote it).
std::string ReplayShownDate(const ReplayHeader& header);

// The whole text of a replay for sending, up to maxBytes; false with a reason
// when it cannot be read, is larger, or its header no longer reads.
bool ReadReplayForSending(const std::string& path, size_t maxBytes, std::string* text, ReplayHeader* header,
                          std::string* reason);
