// A fresh folder under /tmp as the working directory of one test, as the game
// expects its files beside it; left and removed again when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class TempWorkDir {
public:
    TempWorkDir() = default;
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;
    ~TempWorkDir() { Leave(); }

    // Creates /tmp/<prefix>_XXXXXX and makes it the working directory, leaving
    // a folder still entered first. False when either step fails.
    bool Enter(const char* prefix)
    {
        Leave();
        char cwd[4096];
        previous_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        path_ = pattern;
        return chdir(path_.c_str()) == 0;
    }

    // Returns to the previous working directory and removes the folder.
    void Leave()
    {
        if (path_.empty())
            return;
        if (chdir(previous_.c_str()) != 0)
            std::perror("chdir");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

    const std::string& Path() const { return path_; }

private:
    std::string previous_;
    std::string path_;
};
