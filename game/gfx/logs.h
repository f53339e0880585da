// The game's log files: error.log (one message per failure, appended and closed
// at once so nothing is lost in a crash), d3dinfo.log (the video-card report) and
// debug.log (only cleared at start-up).
#pragma once

#if defined(__GNUC__)
#define QZ_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QZ_PRINTF(fmt, args)
#endif

extern const char* const kErrorLogName;
extern const char* const kDebugLogName;
extern const char* const kInfoLogName;

void ErrorLogDelete();
void DebugLogDelete();
// Appends one message, exactly as formatted (the caller brings its own "\n").
// A log that cannot be opened drops the message silently.
void ErrorLogPrint(const char* format, ...) QZ_PRINTF(1, 2);

// Creates or truncates d3dinfo.log and writes its header line.
void InfoLogOpen();
// Writes to d3dinfo.log while it is open; otherwise does nothing.
void InfoLogPrint(const char* format, ...) QZ_PRINTF(1, 2);
void InfoLogClose();
