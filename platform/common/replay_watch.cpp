// The watch's controls, its end and its sign (see replay_watch.h).
#include "replay_watch.h"

#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win32.h"

namespace qzplat {

// lastKeyFrame_ becomes the end of the latest span holding keys; it stays 0 for a script with
// none.
ReplayWatch::ReplayWatch(GameProgress (*progress)(), const InputScript& script, std::string name)
    : progress_(progress), name_(std::move(name))
{
    for (const ScriptSpan& s : script.Spans())
        if (s.keys != 0 && s.to > lastKeyFrame_)
            lastKeyFrame_ = s.to;
}

WatchKeyAction ReplayWatch::Key(int virtualKey, bool down, bool repeat)
{
    WatchKeyAction action;
    // Releases and auto-repeats give an empty action, so each press acts once.
    if (!down || repeat)
        return action;
    switch (virtualKey) {
    case VK_ESCAPE:
        action.end = true;
        break;
    case VK_F8:
        // The game's own keys for its pace: F8 unpaced, F2 back to 60.
        fast_ = !fast_;
        action.virtualKey = fast_ ? VK_F8 : VK_F2;
        break;
    case 'P':
    case VK_PAUSE:
        action.virtualKey = virtualKey;
        break;
    // Any other key gives an empty action, so the viewer's own keys never reach the game.
    default:
        break;
    }
    return action;
}

bool ReplayWatch::Frame(uint32_t frame)
{
    lastFrame_ = frame;
    const GameProgress now = progress_();
    // Only the first frame seen in Over is recorded, together with the result at that frame.
    if (overFrame_ == 0 && now.phase == GamePhase::Over) {
        overFrame_ = frame;
        over_ = now;
    }
    if (frame <= lastKeyFrame_)
        return false;
    // Ends kGameOverFrames after the later of the game over and the last key. Example: game over
    // at 9000 and last key at 8990 end the watch at frame 9240.
    if (overFrame_ != 0)
        return frame >= (overFrame_ > lastKeyFrame_ ? overFrame_ : lastKeyFrame_) + kGameOverFrames;
    // Keys spent and no game over: a game in play still runs to its end; a
    // recording that stops elsewhere shows its last screen for a while.
    return now.phase != GamePhase::InPlay && frame >= lastKeyFrame_ + kGameOverFrames;
}

std::string ReplayWatch::Summary() const
{
    if (overFrame_ != 0)
        return "quilzold: " + name_ + ": game over at frame " + std::to_string(overFrame_) + ", score " +
               std::to_string(over_.score) + ", stage " + std::to_string(over_.stage);
    return "quilzold: " + name_ + ": no game over by frame " + std::to_string(lastFrame_);
}

bool WatchFolderEnter(std::string* folder, std::string* error)
{
    // The current folder is read before the chdir, so the links point to absolute paths in the
    // player's folder.
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
        *error = std::string("cannot tell the current folder: ") + strerror(errno);
        return false;
    }
    const char* tmp = getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path; otherwise /tmp is used.
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/quilzold-watch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp replaces the XXXXXX in place, hence the writable copy ending in NUL.
    if (mkdtemp(name.data()) == nullptr) {
        *error = "cannot make a folder to watch in (" + pattern + "): " + strerror(errno);
        return false;
    }
    *folder = name.data();
    for (const char* data : {"image", "sound", "music"}) {
        const std::string target = std::string(here) + "/" + data;
        // A data folder missing here gets no link; a link that cannot be made removes the new
        // folder again.
        if (access(target.c_str(), F_OK) == 0 && symlink(target.c_str(), (*folder + "/" + data).c_str()) != 0) {
            *error = "cannot link " + target + " into " + *folder + ": " + strerror(errno);
            WatchFolderRemove(*folder);
            return false;
        }
    }
    if (chdir(folder->c_str()) != 0) {
        *error = "cannot enter " + *folder + ": " + strerror(errno);
        WatchFolderRemove(*folder);
        return false;
    }
    return true;
}

void WatchFolderRemove(const std::string& folder)
{
    // An empty name removes nothing, so a folder that was never made is safe to pass.
    if (folder.empty())
        return;
    // Depth first, links as links: nothing outside the folder is touched.
    nftw(folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path) == 0 ? 0 : 0; },
         16, FTW_DEPTH | FTW_PHYS);
}

namespace {

// R E P L A Y in five by seven cells, a row a string.
const char* const kGlyphs[6][7] = {
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},
};
// Each glyph cell is 2 by 2 pixels; kLeft and kTop place the sign's top-left corner in pixels.
constexpr int kCell = 2;
constexpr int kLeft = 16, kTop = 14;

// Emits one rectangle per horizontal run of '#' in each row; glyph g starts at cell column g*6,
// five cells plus one gap. Example: row "####." of glyph 0 with offset 0 gives x 16 to 24 and y 14
// to 16.
std::vector<D3DRECT> MakeRects(int offset)
{
    std::vector<D3DRECT> rects;
    for (int g = 0; g < 6; ++g)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5;) {
                if (kGlyphs[g][row][col] != '#') {
                    ++col;
                    continue;
                }
                int end = col;
                while (end < 5 && kGlyphs[g][row][end] == '#')
                    ++end;
                const LONG x = kLeft + (g * 6 + col) * kCell + offset, y = kTop + row * kCell + offset;
                rects.push_back(D3DRECT{x, y, x + (end - col) * kCell, y + kCell});
                col = end;
            }
    return rects;
}

} // namespace

const std::vector<D3DRECT>& WatchMarkShadow()
{
    // Built once on the first call; the shadow is the same shape, moved one pixel right and down.
    static const std::vector<D3DRECT> rects = MakeRects(1);
    return rects;
}

const std::vector<D3DRECT>& WatchMarkLetters()
{
    static const std::vector<D3DRECT> rects = MakeRects(0);
    return rects;
}

} // namespace qzplat
