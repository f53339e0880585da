// Game file names to native paths, with the player's language's own pictures
// taking the place of the designed ones where they exist.
#include "winpath.h"

#include <sys/stat.h>

namespace {

std::string imageLanguage;

} // namespace

void WinPathSetImageLanguage(const char* code)
{
    imageLanguage = code != nullptr ? code : "";
}

std::string WinPathToNative(const char* name)
{
    std::string path = name != nullptr ? name : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Only pictures right in image/: every loader (PNG, its FZL fall-back, the
    // size probe) sees the same file, and a translated picture never needs
    // all the others beside it.
    // A constant without a destructor: the picture worker calls this too, and
    // may still run while exit destroys statics.
    static constexpr char kImageDir[] = "image/";
    constexpr size_t kImageDirLength = sizeof kImageDir - 1;
    if (!imageLanguage.empty() && path.compare(0, kImageDirLength, kImageDir) == 0 &&
        path.find('/', kImageDirLength) == std::string::npos) {
        std::string own = kImageDir + imageLanguage + "/" + path.substr(kImageDirLength);
        struct stat st;
        if (stat(own.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return own;
    }
    return path;
}
