// Log files in the working directory.
#include "gfx/logs.h"

#include <cstdarg>
#include <cstdio>

#include "win32.h"
#include "winpath.h"

const char* const kErrorLogName = "error.log";
const char* const kDebugLogName = "debug.log";
const char* const kInfoLogName = "d3dinfo.log";

namespace {
// Null while d3dinfo.log is closed: InfoLogPrint then drops its text, so the report is written
// only between InfoLogOpen and InfoLogClose.
FILE* infoLog = nullptr;
}

void ErrorLogDelete()
{
    DeleteFileA(kErrorLogName);
}

void DebugLogDelete()
{
    DeleteFileA(kDebugLogName);
}

void ErrorLogPrint(const char* format, ...)
{
    // Opened in append mode and closed again for each message, so every message is in the file
    // before this returns.
    FILE* f = WinFileOpen(kErrorLogName, "a");
    if (f == nullptr)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fclose(f);
}

void InfoLogOpen()
{
    // Closing first keeps a second open from leaking the earlier handle; "w" then truncates the
    // old report.
    InfoLogClose();
    infoLog = WinFileOpen(kInfoLogName, "w");
    InfoLogPrint("---ビデオカードの能力調査結果です---\n");
}

void InfoLogPrint(const char* format, ...)
{
    if (infoLog == nullptr)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(infoLog, format, args);
    va_end(args);
}

void InfoLogClose()
{
    if (infoLog != nullptr) {
        fclose(infoLog);
        infoLog = nullptr;
    }
}
