// Reading the kept replays' headers and listing them.
#include "replay_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>

#include "file_read.h"

const char* const kReplayFolder = "replays";

namespace {

// The header is six short lines; a head this size holds it with room for
// comments of any later version.
constexpr size_t kHeadBytes = 16384;

bool ParseCount(const std::string& text, int64_t* out)
{
    // Up to 18 digits: no overflow, and far past any score or stage.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *out = std::stoll(text);
    return true;
}

bool Digits(const std::string& text, size_t at, size_t count, int* out)
{
    if (at + count > text.size())
        return false;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *out = v;
    return true;
}

} // namespace

bool ParseIsoDate(const std::string& text, int64_t* utcSeconds)
{
    // YYYY-MM-DDTHH:MM:SS then Z or +HH:MM / -HH:MM.
    int year, month, day, hour, minute, second;
    if (text.size() < 20 || !Digits(text, 0, 4, &year) || text[4] != '-' || !Digits(text, 5, 2, &month) ||
        text[7] != '-' || !Digits(text, 8, 2, &day) || text[10] != 'T' || !Digits(text, 11, 2, &hour) ||
        text[13] != ':' || !Digits(text, 14, 2, &minute) || text[16] != ':' || !Digits(text, 17, 2, &second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    int offset = 0;
    if (text.size() == 20 && text[19] == 'Z') {
        offset = 0;
    } else {
        int oh, om;
        if (text.size() != 25 || (text[19] != '+' && text[19] != '-') || !Digits(text, 20, 2, &oh) ||
            text[22] != ':' || !Digits(text, 23, 2, &om) || oh > 23 || om > 59)
            return false;
        offset = (oh * 60 + om) * 60 * (text[19] == '-' ? -1 : 1);
    }
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const time_t local = timegm(&t);
    // timegm normalises a 31st of a 30-day month into the next month: refuse it.
    if (t.tm_mday != day || t.tm_mon != month - 1)
        return false;
    *utcSeconds = static_cast<int64_t>(local) - offset;
    return true;
}

bool ParseReplayHeader(const std::string& text, ReplayHeader* header, std::string* reason)
{
    std::map<std::string, std::string> values;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A line cut off by the end of what was read is not taken.
        if (end == std::string::npos)
            break;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] != '#')
            break;
        if (first) {
            if (line != "# quilzold replay") {
                *reason = "not a kept replay";
                return false;
            }
            first = false;
            continue;
        }
        if (line.compare(0, 2, "# ") != 0)
            continue;
        const size_t space = line.find(' ', 2);
        if (space == std::string::npos || space == 2)
            continue;
        const std::string key = line.substr(2, space - 2);
        // Other comments (a recording's own notes) may say anything, twice too.
        if (key != "version" && key != "date" && key != "score" && key != "stage" && key != "frames")
            continue;
        if (!values.emplace(key, line.substr(space + 1)).second) {
            *reason = "\"" + key + "\" given twice";
            return false;
        }
    }
    if (first) {
        *reason = "not a kept replay";
        return false;
    }
    ReplayHeader h;
    h.version = values.count("version") ? values["version"] : "";
    if (!values.count("date") || !ParseIsoDate(values["date"], &h.utcSeconds)) {
        *reason = values.count("date") ? "bad date" : "no date";
        return false;
    }
    h.date = values["date"];
    if (!values.count("score") || !ParseCount(values["score"], &h.score)) {
        *reason = values.count("score") ? "bad score" : "no score";
        return false;
    }
    if (!values.count("stage") || !ParseCount(values["stage"], &h.stage) || h.stage < 1) {
        *reason = values.count("stage") ? "bad stage" : "no stage";
        return false;
    }
    if (values.count("frames") && !ParseCount(values["frames"], &h.frames)) {
        *reason = "bad frames";
        return false;
    }
    *header = h;
    return true;
}

std::string ReplayShownDate(const ReplayHeader& header)
{
    // The header's own local time, without seconds and offset.
    if (header.date.size() < 16)
        return header.date;
    return header.date.substr(0, 10) + " " + header.date.substr(11, 5);
}

std::vector<ReplayEntry> ListReplays(const std::string& folder, size_t limit)
{
    std::vector<ReplayEntry> list;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return list;
    // The names first: they begin with the local date and time, so the newest
    // come first by name, and only those are opened when there are very many.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".txt") != 0 || name[0] == '.')
            continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    if (names.size() > limit)
        names.resize(limit);
    for (const std::string& name : names) {
        ReplayEntry e;
        e.fileName = name;
        e.path = folder + "/" + name;
        std::string head;
        if (!FileReadBytes(e.path.c_str(), kHeadBytes, &head)) {
            // A folder or a FIFO by that name is no replay at all; a file that
            // cannot be read is still the player's replay.
            if (errno == EISDIR || errno == ENODEV || errno == ENOENT)
                continue;
            e.reason = std::strerror(errno);
        } else {
            e.readable = ParseReplayHeader(head, &e.header, &e.reason);
        }
        list.push_back(e);
    }
    std::sort(list.begin(), list.end(), [](const ReplayEntry& a, const ReplayEntry& b) {
        if (a.readable != b.readable)
            return a.readable;
        if (a.readable && a.header.utcSeconds != b.header.utcSeconds)
            return a.header.utcSeconds > b.header.utcSeconds;
        return a.fileName > b.fileName;
    });
    return list;
}

bool ReadReplayForSending(const std::string& path, size_t maxBytes, std::string* text, ReplayHeader* header,
                          std::string* reason)
{
    std::string bytes;
    if (!FileReadBytes(path.c_str(), maxBytes + 1, &bytes)) {
        *reason = std::strerror(errno);
        return false;
    }
    if (bytes.size() > maxBytes) {
        *reason = "too large";
        return false;
    }
    if (!ParseReplayHeader(bytes, header, reason))
        return false;
    *text = std::move(bytes);
    return true;
}
