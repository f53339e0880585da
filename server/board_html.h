// The board as an HTML page, every text escaped.
#pragma once

#include <cstdint>
#include <string>

#include "store.h"

namespace rankd {

std::string HtmlEscape(const std::string& text);
// "2026-12-17T07:30:00.123Z" (UTC) and "2026-12-17".
std::string IsoTime(int64_t ms);
std::string IsoDate(int64_t ms);

// watchLinks: the browser build is served, so each run links to /play/?watch=ID.
std::string BoardHtml(const BoardPage& page, bool watchLinks, bool japanese);

} // namespace rankd
