// The HTTP face of the world ranking: each route parses and checks its
// request, calls the service once, and turns the answer into a status and
// JSON (or the board's HTML). Errors are {"error": "..."} with their status.
#pragma once

#include <httplib.h>

#include <map>
#include <string>

#include "rate_limit.h"
#include "service.h"

namespace rankd {

constexpr size_t kMaxBodyBytes = 1u << 20;

// The browser build's files, listed once at start: a request's path only
// picks one of them by name, it never reaches the file system.
class WebFiles {
public:
    // False with a message when dir cannot be read.
    bool Load(const std::string& dir, std::string* error);
    bool Empty() const { return files_.empty(); }
    // The file for a path below /play/ ("" is index.html).
    const std::string* Find(const std::string& relative) const;

private:
    std::map<std::string, std::string> files_; // relative path -> full path
};

struct HttpOptions {
    int rate = 30;   // runs a minute per address; 0: no limit
    int threads = 64;
};

void InstallRoutes(httplib::Server& server, RankService& service, RateLimit& rate, const WebFiles& web);

} // namespace rankd
