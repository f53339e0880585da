// Wide file names as the audio interfaces receive them, turned into names this
// system opens.
#include "platform_common.h"

#include "winpath.h"

std::string WideFileToNative(const std::string& dir, LPCWSTR name)
{
    char narrow[4 * MAX_PATH];
    if (name == nullptr || WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr) == 0)
        return "";
    std::string file = WinPathToNative(narrow);
    if (!file.empty() && file[0] != '/' && !dir.empty())
        file = dir + "/" + file;
    return file;
}
